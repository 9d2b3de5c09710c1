// The current-match report of ten players against a client API that holds
// every answer 30 ms, once without gateway credentials (histories from the
// client) and once with them (histories from a fake gateway that also holds
// every answer 30 ms). Targets: the preliminary roster under 300 ms; the full
// report within 1.2 x the floor that its pacing imposes:
//   3 reads before the roster (session, account, gateway token; with
//     credentials a 4th, the platform)
//   + per batch of 3: the third player's 140 ms stagger + history + rank, then 160 ms
//   + the last batch of 1: history + rank, then 160 ms
//   + the lobby read.

#include <benchmark/benchmark.h>

#include <chrono>

#include <nlohmann/json.hpp>

#include "fakes/fake_client_api.h"
#include "fakes/fake_gateway.h"
#include "fakes/client_replies.h"
#include "lcu/lcu.h"
#include "matcher/database.h"
#include "sgp/endpoints.h"
#include "sgp/fetcher.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kReplyDelay = std::chrono::milliseconds(30);

constexpr const char* kGatewayHost = "hn10.gateway.test";
constexpr const char* kToken = "bench-token";

double floor_ms(bool gateway) {
  const double rtt = static_cast<double>(kReplyDelay.count());
  const double full_batch = 2 * 70.0 + 2 * rtt + 160.0;
  const double last_batch = 2 * rtt + 160.0;
  return (gateway ? 4 : 3) * rtt + 3 * full_batch + last_batch + rtt;
}

struct Rig {
  fakes::FakeClientApi api;
  fakes::ClientReplies replies{api.server()};
  fakes::TempDir dir;
  fakes::TestCa ca;
  fakes::FakeGateway gateway{ca, kGatewayHost};
  std::shared_ptr<lcu::LcuClient> client;
  std::shared_ptr<sgp::SgpFetcher> fetcher;
  matcher::AugmentDatabase db;

  explicit Rig(bool with_gateway) {
    using nlohmann::json;
    json one = json::array(), two = json::array();
    for (int i = 0; i < 10; ++i) {
      const std::string puuid = "player-" + std::to_string(i);
      (i < 5 ? one : two).push_back({{"puuid", puuid}, {"championId", 1 + i}, {"riotIdGameName", "P" + std::to_string(i)}});
      json games = json::array(), gateway_games = json::array();
      for (int g = 0; g < 20; ++g) {
        games.push_back({{"gameId", 1000 * i + g},
                         {"queueId", 2400},
                         {"participants", json::array({{{"teamId", 100},
                                                        {"championId", 1 + i},
                                                        {"stats", {{"kills", 5}, {"deaths", 3}, {"assists", 9}, {"win", g % 3 != 0}}}}})}});
        gateway_games.push_back({{"json",
                                  {{"gameId", 1000 * i + g},
                                   {"queueId", 2400},
                                   {"participants", json::array({{{"puuid", puuid}, {"teamId", 100}, {"championId", 1 + i},
                                                                  {"kills", 5}, {"deaths", 3}, {"assists", 9},
                                                                  {"win", g % 3 != 0}}})}}}});
      }
      replies.set(sgp::endpoints::match_history(puuid), json{{"games", {{"games", games}}}}.dump());
      gateway.script_history_for(puuid, {{200, json{{"games", gateway_games}}.dump()}});
      replies.set(sgp::endpoints::ranked_stats(puuid),
                  json{{"queues", json::array({{{"queueType", "RANKED_SOLO_5x5"}, {"tier", "GOLD"}, {"division", "II"},
                                                {"leaguePoints", 40}, {"wins", 20}, {"losses", 18}}})}}
                      .dump());
    }
    replies.set(sgp::endpoints::kGameflowSession,
                json{{"phase", "InProgress"}, {"gameData", {{"gameId", 77}, {"teamOne", one}, {"teamTwo", two}}}}.dump());
    replies.set(sgp::endpoints::kCurrentSummoner, R"({"puuid":"player-0"})");
    lcu::LcuOptions o;
    o.lockfile_override = api.lockfile_dir().string();
    o.read_timeout = std::chrono::milliseconds(2000);
    fakes::wait_until_serving(api.server());
    client = *lcu::LcuClient::create(o);
    sgp::SgpFetcherOptions fo;
    fo.profile_path = dir.path() / "mmr_profile.json";
    if (with_gateway) {
      replies.set(sgp::endpoints::kLeagueSessionToken, json(kToken).dump());
      replies.set(sgp::endpoints::kRsoAuthorization, R"({"currentPlatformId":"HN10"})");
      gateway.require_bearer(kToken);
      fo.gateway_hosts = sgp::GatewayHosts{".gateway.test", ".gateway2.test", static_cast<uint16_t>(gateway.port())};
      fo.extra_ca_file = ca.cert_file();
      fo.gateway_pins = {{kGatewayHost, gateway.port(), "127.0.0.1"}};
    }
    fetcher = sgp::SgpFetcher::create(fo);
    client->get_json_value(sgp::endpoints::kCurrentSummoner);  // the first connection's handshake
    if (with_gateway) {
      // The gateway's handshake too: every later request reuses a kept-alive connection.
      fetcher->fetch_history_via_sgp(gateway.base_url(), kToken, "player-0");
      gateway.server().clear_requests();
    }
    api.server().set_reply_delay(kReplyDelay);
    gateway.server().set_reply_delay(kReplyDelay);
  }
  ~Rig() {
    fetcher.reset();
    client.reset();
  }
};

// state.range(0): 1 with gateway credentials.
void BM_TenPlayerReport(benchmark::State& state) {
  const bool with_gateway = state.range(0) != 0;
  Rig rig(with_gateway);
  double preliminary_total = 0, full_total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    rig.fetcher->clear_history_cache();
    rig.fetcher->clear_rank_cache();
    state.ResumeTiming();
    const auto start = Clock::now();
    Clock::time_point preliminary_at{};
    auto report = rig.fetcher->fetch_current_match_progressive(
        *rig.client, rig.db, [&](sgp::MatchPanelSnapshot) { preliminary_at = Clock::now(); });
    const auto end = Clock::now();
    if (!report || report->blue_team.size() + report->red_team.size() != 10 || report->sgp_active != with_gateway) {
      state.SkipWithError("no full report");
      return;
    }
    preliminary_total += std::chrono::duration<double, std::milli>(preliminary_at - start).count();
    full_total += std::chrono::duration<double, std::milli>(end - start).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["preliminary_ms"] = preliminary_total / n;
  state.counters["full_ms"] = full_total / n;
  state.counters["floor_ms"] = floor_ms(with_gateway);
  state.counters["full_to_floor"] = full_total / n / floor_ms(with_gateway);
  // Every history came from where it should: the gateway asked ten times per round or never.
  state.counters["gateway_histories"] =
      static_cast<double>(rig.gateway.server().request_count()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TenPlayerReport)->ArgName("gateway")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
