// Targets: cached credentials cost one lock and one copy (well under a
// microsecond); a client API request on a reused loopback connection stays
// in the low milliseconds; reading a whole-game document is far below the
// worker's poll interval.

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "fakes/fake_client_api.h"
#include "lcu/lcu.h"
#include "live_client/live_client.h"

namespace {

// The api member comes first because the client is pointed at its lockfile directory. create has
// to succeed here, as its result is dereferenced at once. Each benchmark builds its own rig
// outside the timed loop.
struct Rig {
  fakes::FakeClientApi api;
  std::shared_ptr<lcu::LcuClient> client;
  Rig() {
    api.server().serve("/lol-gameflow/v1/phase", 200, R"("ChampSelect")");
    lcu::LcuOptions o;
    o.lockfile_override = api.lockfile_dir().string();
    client = *lcu::LcuClient::create(o);
  }
  // The client is let go while the server it talks to is still there.
  ~Rig() { client.reset(); }
};

void BM_CachedCredentials(benchmark::State& state) {
  Rig rig;
  // This first call runs outside the timed loop and fills the cache. After SkipWithError the loop
  // body does not run.
  if (!rig.client->get_credentials()) state.SkipWithError("no credentials");
  for (auto _ : state) benchmark::DoNotOptimize(rig.client->get_credentials());
}
BENCHMARK(BM_CachedCredentials);

void BM_JsonGetOnReusedConnection(benchmark::State& state) {
  Rig rig;
  // The first request opens the connection here, so that the loop times requests on an open one.
  if (!rig.client->get_json_value("/lol-gameflow/v1/phase")) state.SkipWithError("no answer");
  for (auto _ : state) benchmark::DoNotOptimize(rig.client->get_json_value("/lol-gameflow/v1/phase"));
}
BENCHMARK(BM_JsonGetOnReusedConnection)->Unit(benchmark::kMillisecond);

void BM_ReadChampSelectSession(benchmark::State& state) {
  std::string text = R"({"localPlayerCellId":3,"myTeam":[)";
  for (int i = 0; i < 5; ++i) {
    text += (i ? "," : "") + std::string(R"({"cellId":)") + std::to_string(i) + R"(,"championId":)" +
            std::to_string(100 + i) + R"(,"puuid":"0000-1111-2222","summonerId":12345678})";
  }
  text += R"(],"benchChampions":[)";
  for (int i = 0; i < 10; ++i) text += (i ? "," : "") + std::string(R"({"championId":)") + std::to_string(i + 1) + "}";
  text += "]}";
  // Parsing is inside the loop, so the time covers the whole way from JSON text to result.
  for (auto _ : state) {
    auto session = lcu::read_champ_select_session(nlohmann::json::parse(text));
    benchmark::DoNotOptimize(lcu::champ_select_result(*session));
  }
}
BENCHMARK(BM_ReadChampSelectSession);

void BM_ReadRankedGameDocument(benchmark::State& state) {
  std::ifstream in(std::string(VORLINK_REAL_FIXTURES_DIR) + "/live-client-11.21/allgamedata-ranked.json");
  std::ostringstream body;
  body << in.rdbuf();
  const std::string text = body.str();
  for (auto _ : state) {
    auto data = live_client::parse_all_game_data(text);
    benchmark::DoNotOptimize(live_client::active_game_from(*data));
  }
  // Lets the library print throughput: 100 iterations over 50000 bytes count as 5000000 bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadRankedGameDocument)->Unit(benchmark::kMicrosecond);

}  // namespace
