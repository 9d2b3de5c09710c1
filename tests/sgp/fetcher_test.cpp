#include "sgp/fetcher.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "fakes/fake_client_api.h"
#include "fakes/fake_gateway.h"
#include "fakes/client_replies.h"
#include "lcu/lcu.h"
#include "support/files.h"

namespace sgp {
namespace {

constexpr const char* kGatewayHost = "hn10.gateway.test";
constexpr const char* kToken = "tok-3f9a.b";
// The player of the captured queue 2400 gateway reply.
constexpr const char* kRealPuuid = "c8d1ff83-b4a5-5768-bd7d-4cd4c1f7e9bc";

std::string read_real(const std::string& relative) { return test_support::real_fixture(relative); }

// Client API answers set per test: path (query included) -> status and body.

class FetcherTest : public ::testing::Test {
 protected:
  SgpFetcherOptions options_for(int gateway_port) {
    SgpFetcherOptions o;
    o.gateway_hosts = GatewayHosts{".gateway.test", ".gateway2.test", static_cast<uint16_t>(gateway_port)};
    o.extra_ca_file = ca.cert_file();
    o.gateway_pins = {{kGatewayHost, gateway_port, "127.0.0.1"}};
    o.read_timeout = base::Millis(1500);
    o.profile_path = dir.path() / "data" / "mmr_profile.json";
    o.clock = &clock;
    o.sleeper = &clock;
    return o;
  }

  void SetUp() override {
    lcu::LcuOptions lo;
    lo.lockfile_override = client.lockfile_dir().string();
    fakes::wait_until_serving(client.server());
    lcu = lcu::LcuClient::create(lo).value();
    fetcher = SgpFetcher::create(options_for(gateway.port()));
  }

  SgpCredentials creds() const { return {gateway.base_url(), kToken, "HN10"}; }

  fakes::TempDir dir;
  fakes::TestCa ca;
  fakes::FakeGateway gateway{ca, kGatewayHost};
  fakes::FakeClientApi client;
  fakes::ClientReplies replies{client.server()};
  base::ManualClock clock;
  // Agents go before the servers they talked to.
  std::shared_ptr<lcu::LcuClient> lcu;
  std::shared_ptr<SgpFetcher> fetcher;
};

TEST_F(FetcherTest, DefaultsKeepTheProductionValues) {
  const SgpFetcherOptions o;
  EXPECT_EQ(o.gateway_hosts.port, 21019);
  EXPECT_FALSE(o.gateway_hosts.first_family_suffix.empty());
  EXPECT_FALSE(o.gateway_hosts.second_family_suffix.empty());
  EXPECT_EQ(o.connect_timeout, base::Millis(1800));
  EXPECT_EQ(o.read_timeout, base::Millis(4500));
  EXPECT_EQ(o.live_client_base, "https://127.0.0.1:2999");
  EXPECT_TRUE(o.extra_ca_file.empty());
  EXPECT_TRUE(o.gateway_pins.empty());

  auto made = SgpFetcher::create();
  EXPECT_FALSE(made->fetch_flag_held());
  ASSERT_NE(made->agent(), nullptr);
  ASSERT_NE(made->loopback_agent(), nullptr);
  EXPECT_FALSE(made->agent()->options().accept_self_signed_loopback);
  EXPECT_FALSE(made->agent()->options().follow_redirects);
  EXPECT_TRUE(made->loopback_agent()->options().accept_self_signed_loopback);
  EXPECT_EQ(made->agent()->options().connect_timeout, base::Millis(1800));
  EXPECT_EQ(made->agent()->options().read_timeout, base::Millis(4500));
  EXPECT_FALSE(made->augment_table_loaded());
  EXPECT_EQ(made->profile_path(), mmr_profile_path());
  auto hn1 = gateway_base_url("HN1", o.gateway_hosts);
  ASSERT_TRUE(hn1);
  EXPECT_TRUE(hn1->starts_with("https://hn1")) << *hn1;
  EXPECT_TRUE(hn1->ends_with(":21019")) << *hn1;
}

TEST_F(FetcherTest, TheFetchFlagIsHeldByOneTakerAtATime) {
  EXPECT_TRUE(fetcher->try_take_fetch_flag());
  EXPECT_TRUE(fetcher->fetch_flag_held());
  EXPECT_FALSE(fetcher->try_take_fetch_flag());
  fetcher->release_fetch_flag();
  EXPECT_FALSE(fetcher->fetch_flag_held());
  EXPECT_TRUE(fetcher->try_take_fetch_flag());
}

TEST_F(FetcherTest, ProfilesAreLoadedAtCreation) {
  std::filesystem::create_directories(dir.path() / "data");
  save_mmr_profiles({{"me", {2, 2400.0f, 1, 77}}}, dir.path() / "data" / "mmr_profile.json");
  auto loaded = SgpFetcher::create(options_for(gateway.port()));
  EXPECT_EQ(loaded->mmr_profiles(), (MmrProfiles{{"me", {2, 2400.0f, 1, 77}}}));
  EXPECT_TRUE(fetcher->mmr_profiles().empty());  // made before the file existed
}

TEST_F(FetcherTest, DetectCredentials) {
  struct Case {
    const char* name;
    std::optional<std::string> token;
    std::optional<std::string> authorization;
    std::optional<std::string> region_locale;
    std::optional<SgpCredentials> expected;
    int requests;
  };
  const std::string base = gateway.base_url();
  const Case cases[] = {
      {"trimmed token", R"("  tok \n")", R"({"currentPlatformId":"HN10"})", std::nullopt,
       SgpCredentials{base, "tok", "HN10"}, 2},
      {"lower-case platform", R"("tok")", R"({"currentPlatformId":"hn10"})", std::nullopt,
       SgpCredentials{base, "tok", "HN10"}, 2},
      {"region-locale fallback", R"("tok")", R"({"other":1})", R"({"region":"TJ100"})",
       SgpCredentials{"https://tj100.gateway2.test:" + std::to_string(gateway.port()), "tok", "TJ100"}, 3},
      {"authorization missing", R"("tok")", std::nullopt, R"({"region":"HN10"})", SgpCredentials{base, "tok", "HN10"},
       3},
      {"empty platform ends the search", R"("tok")", R"({"currentPlatformId":""})", R"({"region":"HN10"})",
       std::nullopt, 2},
      {"unknown platform", R"("tok")", R"({"currentPlatformId":"HN2"})", std::nullopt, std::nullopt, 2},
      {"taiwan", R"("tok")", R"({"currentPlatformId":"TW2"})", std::nullopt, std::nullopt, 2},
      {"no platform anywhere", R"("tok")", R"({})", R"({"region":5})", std::nullopt, 3},
      {"blank token", R"("   ")", R"({"currentPlatformId":"HN10"})", std::nullopt, std::nullopt, 1},
      {"token not a string", R"({"token":"x"})", R"({"currentPlatformId":"HN10"})", std::nullopt, std::nullopt, 1},
      {"no token", std::nullopt, R"({"currentPlatformId":"HN10"})", std::nullopt, std::nullopt, 1},
  };
  for (const Case& c : cases) {
    replies.clear();
    client.server().clear_requests();
    if (c.token) replies.set("/lol-league-session/v1/league-session-token", *c.token);
    if (c.authorization) replies.set("/lol-rso-auth/v1/authorization", *c.authorization);
    if (c.region_locale) replies.set("/riotclient/region-locale", *c.region_locale);
    EXPECT_EQ(fetcher->detect_sgp_creds(*lcu), c.expected) << c.name;
    EXPECT_EQ(client.server().request_count(), static_cast<size_t>(c.requests)) << c.name;
  }
}

TEST_F(FetcherTest, GatewayHistoryFromTheRealReplyWithBearerToken) {
  gateway.require_bearer(kToken);
  gateway.script_history({{200, read_real("2026-05-16-hn10/sgp/history-summary-q_2400.json")}});
  auto history = fetcher->fetch_history_via_sgp(gateway.base_url(), kToken, kRealPuuid);
  ASSERT_TRUE(history);
  ASSERT_EQ(history->size(), 1u);
  EXPECT_EQ(history->front().game_id, 8786879262);
  EXPECT_EQ(history->front().name, "的黑晒被是面下");
  const auto requests = gateway.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target,
            std::string("/match-history-query/v1/products/lol/") + kRealPuuid + "/matches?startIndex=0&count=20");
  // Another token is refused by the gateway, which is no answer to use.
  EXPECT_FALSE(fetcher->fetch_history_via_sgp(gateway.base_url(), "other", kRealPuuid));
}

TEST_F(FetcherTest, GatewayStatusSequences) {
  const std::string ok_body = read_real("2026-05-16-hn10/sgp/history-summary-q_2400.json");
  struct Case {
    const char* name;
    std::vector<fakes::ScriptedReply> script;
    std::optional<size_t> records;  // nothing, or the number of records
    size_t requests;
    int slept_ms;
  };
  const Case cases[] = {
      {"429, 429, 200", {{429, ""}, {429, ""}, {200, ok_body}}, 1, 3, 380 + 760},
      {"429, 200", {{429, "{}"}, {200, ok_body}}, 1, 2, 380},
      {"four 429", {{429, ""}, {429, ""}, {429, ""}, {429, ""}, {200, ok_body}}, std::nullopt, 4, 380 + 760 + 1140},
      {"403", {{403, ok_body}}, 0, 1, 0},
      {"404", {{404, ""}}, 0, 1, 0},
      {"429 then 404", {{429, ""}, {404, ""}}, 0, 2, 380},
      {"500", {{500, ok_body}}, std::nullopt, 1, 0},
      {"400", {{400, ok_body}}, std::nullopt, 1, 0},
      {"not JSON", {{200, "<html>"}}, std::nullopt, 1, 0},
      {"no games array", {{200, R"({"games":{}})"}}, std::nullopt, 1, 0},
      {"games without the player", {{200, R"({"games":[{"json":{"participants":[{"puuid":"x"}]}}]})"}}, 0, 1, 0},
  };
  for (const Case& c : cases) {
    gateway.server().clear_requests();
    gateway.script_history(c.script);
    const base::Millis slept_before = clock.total_slept();
    auto history = fetcher->fetch_history_via_sgp(gateway.base_url(), kToken, kRealPuuid);
    EXPECT_EQ(history.has_value(), c.records.has_value()) << c.name;
    if (history && c.records) {
      EXPECT_EQ(history->size(), *c.records) << c.name;
    }
    EXPECT_EQ(gateway.request_count(), c.requests) << c.name;
    EXPECT_EQ((clock.total_slept() - slept_before).count(), c.slept_ms) << c.name;
  }
}

TEST_F(FetcherTest, SilentGatewayGivesNothingAfterTheReadTimeout) {
  gateway.set_silent(true);
  auto o = options_for(gateway.port());
  o.read_timeout = base::Millis(300);
  auto impatient = SgpFetcher::create(o);
  EXPECT_FALSE(impatient->fetch_history_via_sgp(gateway.base_url(), kToken, kRealPuuid));
  EXPECT_FALSE(impatient->fetch_spectator_players_via_sgp(gateway.base_url(), kToken, "HN10", kRealPuuid));
  EXPECT_EQ(clock.total_slept().count(), 0);
}

TEST_F(FetcherTest, RefusedConnectionGivesNothing) {
  const int port = fakes::refused_port();
  const std::string base = "https://" + std::string(kGatewayHost) + ":" + std::to_string(port);
  auto o = options_for(port);
  o.gateway_pins = {{kGatewayHost, port, "127.0.0.1"}};
  auto refused = SgpFetcher::create(o);
  EXPECT_FALSE(refused->fetch_history_via_sgp(base, kToken, kRealPuuid));
}

TEST_F(FetcherTest, GatewayAgentRefusesUntrustedCertificates) {
  const std::string body = read_real("2026-05-16-hn10/sgp/history-summary-q_2400.json");
  // A certificate for the right name from a CA nobody trusts.
  fakes::TestCa stranger;
  fakes::FakeGateway untrusted(stranger, kGatewayHost);
  untrusted.script_history({{200, body}});
  auto to_untrusted = SgpFetcher::create(options_for(untrusted.port()));
  EXPECT_FALSE(to_untrusted->fetch_history_via_sgp(untrusted.base_url(), kToken, kRealPuuid));
  EXPECT_FALSE(to_untrusted->fetch_spectator_players_via_sgp(untrusted.base_url(), kToken, "HN10", kRealPuuid));

  // A trusted certificate that names another host.
  fakes::FakeGateway misnamed(ca, "other.gateway.test");
  misnamed.script_history({{200, body}});
  auto to_misnamed = SgpFetcher::create(options_for(misnamed.port()));
  const std::string misnamed_base = "https://" + std::string(kGatewayHost) + ":" + std::to_string(misnamed.port());
  EXPECT_FALSE(to_misnamed->fetch_history_via_sgp(misnamed_base, kToken, kRealPuuid));

  // A self-signed certificate such as the loopback services use.
  fakes::HttpsServer self_signed;
  self_signed.serve(std::string("/match-history-query/v1/products/lol/") + kRealPuuid + "/matches", 200, body);
  fakes::wait_until_serving(self_signed);
  EXPECT_FALSE(fetcher->fetch_history_via_sgp(self_signed.url(), kToken, kRealPuuid));

  // Bearer tokens never reached the refused servers.
  for (const auto& r : untrusted.requests()) EXPECT_EQ(r.headers.count("Authorization"), 0u);
  EXPECT_EQ(misnamed.request_count(), 0u);
  EXPECT_EQ(self_signed.request_count(), 0u);

  // The same trusted gateway answers.
  gateway.script_history({{200, body}});
  EXPECT_TRUE(fetcher->fetch_history_via_sgp(gateway.base_url(), kToken, kRealPuuid));
}

TEST_F(FetcherTest, ARefusedGatewayCertificateIsToldOncePerRun) {
  const std::string body = read_real("2026-05-16-hn10/sgp/history-summary-q_2400.json");
  fakes::TestCa stranger;
  fakes::FakeGateway untrusted(stranger, kGatewayHost);
  untrusted.script_history({{200, body}, {200, body}, {200, body}});
  auto to_untrusted = SgpFetcher::create(options_for(untrusted.port()));
  EXPECT_FALSE(to_untrusted->take_gateway_certificate_refusal());
  EXPECT_FALSE(to_untrusted->fetch_history_via_sgp(untrusted.base_url(), kToken, kRealPuuid));
  EXPECT_FALSE(to_untrusted->fetch_spectator_players_via_sgp(untrusted.base_url(), kToken, "HN10", kRealPuuid));
  const auto told = to_untrusted->take_gateway_certificate_refusal();
  ASSERT_TRUE(told);
  EXPECT_EQ(told->rfind(std::string(kGatewayHost) + ": ", 0), 0u) << *told;
  EXPECT_GT(told->size(), std::string(kGatewayHost).size() + 2) << "the TLS layer's reason is kept";
  EXPECT_FALSE(to_untrusted->take_gateway_certificate_refusal());
  EXPECT_FALSE(to_untrusted->fetch_history_via_sgp(untrusted.base_url(), kToken, kRealPuuid));
  EXPECT_FALSE(to_untrusted->take_gateway_certificate_refusal());

  // A gateway that is not there, or does not answer, is no certificate refusal.
  const int port = fakes::refused_port();
  auto o = options_for(port);
  o.gateway_pins = {{kGatewayHost, port, "127.0.0.1"}};
  auto to_nobody = SgpFetcher::create(o);
  EXPECT_FALSE(to_nobody->fetch_history_via_sgp("https://" + std::string(kGatewayHost) + ":" + std::to_string(port),
                                                kToken, kRealPuuid));
  EXPECT_FALSE(to_nobody->take_gateway_certificate_refusal());
  gateway.set_silent(true);
  auto impatient_options = options_for(gateway.port());
  impatient_options.read_timeout = base::Millis(300);
  auto impatient = SgpFetcher::create(impatient_options);
  EXPECT_FALSE(impatient->fetch_history_via_sgp(gateway.base_url(), kToken, kRealPuuid));
  EXPECT_FALSE(impatient->take_gateway_certificate_refusal());
}

TEST_F(FetcherTest, GatewayAgentFollowsNoRedirect) {
  fakes::FakeGateway elsewhere(ca, kGatewayHost);
  elsewhere.script_history({{200, read_real("2026-05-16-hn10/sgp/history-summary-q_2400.json")}});
  const std::string target = elsewhere.base_url() + "/match-history-query/v1/products/lol/" + kRealPuuid + "/matches";
  // Every history request of the gateway is answered with a redirect to the other server.
  fakes::HttpsServer redirector(ca.issue(kGatewayHost));
  redirector.on_get(fakes::FakeGateway::kHistoryRoute, [&](const httplib::Request&, httplib::Response& res) {
    res.status = 302;
    res.set_header("Location", target);
  });
  fakes::wait_until_serving(redirector);
  auto o = options_for(redirector.port());
  o.gateway_pins = {{kGatewayHost, redirector.port(), "127.0.0.1"}, {kGatewayHost, elsewhere.port(), "127.0.0.1"}};
  auto redirected = SgpFetcher::create(o);
  const std::string base = "https://" + std::string(kGatewayHost) + ":" + std::to_string(redirector.port());
  EXPECT_FALSE(redirected->fetch_history_via_sgp(base, kToken, kRealPuuid));
  EXPECT_EQ(redirector.request_count(), 1u);
  EXPECT_EQ(elsewhere.request_count(), 0u);
}

TEST_F(FetcherTest, PlayerIdsAreEncodedInEveryPath) {
  const std::string crafted = "x/../../lol-login?y=1#z";
  const std::string encoded = "x%2F..%2F..%2Flol-login%3Fy%3D1%23z";
  gateway.script_history({{200, R"({"games":[{"participants":[{"puuid":"x/../../lol-login?y=1#z"}]}]})"}});
  gateway.script_spectator({{200, R"({"teamOne":[{"puuid":"a","championId":1}]})"}});
  auto history = fetcher->fetch_history_via_sgp(gateway.base_url(), kToken, crafted);
  ASSERT_TRUE(history);
  EXPECT_EQ(history->size(), 1u);
  EXPECT_TRUE(fetcher->fetch_spectator_players_via_sgp(gateway.base_url(), kToken, "hn10", crafted));
  const auto sent = gateway.requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].target, "/match-history-query/v1/products/lol/" + encoded + "/matches?startIndex=0&count=20");
  EXPECT_EQ(sent[1].target, "/gsm/v1/ledge/spectator/region/HN10/puuid/" + encoded);

  // The client layer refuses a path holding an encoded slash, so such an id
  // never reaches the client at all.
  EXPECT_EQ(fetcher->fetch_history_via_lcu(*lcu, crafted), std::nullopt);
  fetcher->fetch_player_rank(*lcu, crafted);
  EXPECT_EQ(client.server().request_count(), 0u);

  const std::string odd = "a b?y=1#z";
  const std::string odd_encoded = "a%20b%3Fy%3D1%23z";
  replies.set("/lol-match-history/v1/products/lol/" + odd_encoded + "/matches?begIndex=0&endIndex=49",
              R"({"games":{"games":[]}})");
  replies.set("/lol-ranked/v1/ranked-stats/" + odd_encoded, R"({"queues":[]})");
  EXPECT_EQ(fetcher->fetch_history_via_lcu(*lcu, odd), History{});
  fetcher->fetch_player_rank(*lcu, odd);
  const auto asked = client.server().requests();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].target, "/lol-match-history/v1/products/lol/" + odd_encoded + "/matches?begIndex=0&endIndex=49");
  EXPECT_EQ(asked[1].target, "/lol-ranked/v1/ranked-stats/" + odd_encoded);
}

TEST_F(FetcherTest, ClientHistoryFromTheRealReply) {
  const std::string me = "e51ec234-db07-587a-95e9-771145a7b620";
  replies.set("/lol-match-history/v1/products/lol/" + me + "/matches?begIndex=0&endIndex=49",
              read_real("2026-05-16-hn10/lcu/current-summoner-matches.json"));
  auto history = fetcher->fetch_history_via_lcu(*lcu, me);
  ASSERT_TRUE(history);
  EXPECT_EQ(history->size(), 50u);
  EXPECT_EQ(history->front().queue_id, 2400);
  // No answer at all.
  EXPECT_FALSE(fetcher->fetch_history_via_lcu(*lcu, "nobody"));
}

TEST_F(FetcherTest, HistoryFallbackRule) {
  const std::string path = std::string("/lol-match-history/v1/products/lol/") + kRealPuuid + "/matches?begIndex=0&endIndex=49";
  replies.set(path, R"({"games":{"games":[{"gameId":5,"participants":[{"teamId":100}]}]}})");
  const std::string gateway_body = read_real("2026-05-16-hn10/sgp/history-summary-q_2400.json");
  struct Case {
    const char* name;
    bool with_creds;
    std::vector<fakes::ScriptedReply> script;
    std::optional<int64_t> first_game;  // nothing: an empty history
    size_t client_requests;
  };
  const Case cases[] = {
      {"gateway answers", true, {{200, gateway_body}}, 8786879262, 0},
      {"gateway fails", true, {{500, ""}}, 5, 1},
      {"gateway refuses", true, {{403, ""}}, std::nullopt, 0},
      {"no credentials", false, {{200, gateway_body}}, 5, 1},
  };
  for (const Case& c : cases) {
    client.server().clear_requests();
    gateway.script_history(c.script);
    auto history = fetcher->fetch_history(*lcu, c.with_creds ? std::optional(creds()) : std::nullopt, kRealPuuid);
    ASSERT_TRUE(history) << c.name;
    if (c.first_game) {
      ASSERT_FALSE(history->empty()) << c.name;
      EXPECT_EQ(history->front().game_id, *c.first_game) << c.name;
    } else {
      EXPECT_TRUE(history->empty()) << c.name;
    }
    EXPECT_EQ(client.server().request_count(), c.client_requests) << c.name;
  }
}

TEST_F(FetcherTest, SpectatorRoster) {
  gateway.require_bearer(kToken);
  gateway.script_spectator({{200, R"({"game":{"teamOne":[{"puuid":"b1","championId":11}],
                                            "teamTwo":[{"puuid":"r1","championId":0}],
                                            "playerChampionSelections":[{"puuid":"r1","championId":22}]}})"}});
  auto roster = fetcher->fetch_spectator_players_via_sgp(gateway.base_url(), kToken, "HN10", "me");
  ASSERT_TRUE(roster);
  EXPECT_EQ(*roster, (std::vector<SpectatorPlayer>{{"blue", "b1", 11}, {"red", "r1", 22}}));
  EXPECT_EQ(gateway.requests().back().target, "/gsm/v1/ledge/spectator/region/HN10/puuid/me");

  struct Case {
    const char* name;
    fakes::ScriptedReply reply;
  };
  for (const Case& c : {Case{"404", {404, "{}"}}, Case{"429 is not retried", {429, "{}"}},
                        Case{"not JSON", {200, "nope"}}, Case{"no players", {200, R"({"game":{}})"}}}) {
    gateway.server().clear_requests();
    gateway.script_spectator({c.reply});
    EXPECT_FALSE(fetcher->fetch_spectator_players_via_sgp(gateway.base_url(), kToken, "HN10", "me")) << c.name;
    EXPECT_EQ(gateway.request_count(), 1u) << c.name;
  }
  gateway.server().clear_requests();
  EXPECT_FALSE(fetcher->fetch_spectator_players_via_sgp(gateway.base_url(), kToken, "HN10", ""));
  EXPECT_EQ(gateway.request_count(), 0u);
}

TEST_F(FetcherTest, PlayerRankIsCachedIncludingFailures) {
  replies.set("/lol-ranked/v1/ranked-stats/ranked",
              R"({"queues":[{"queueType":"RANKED_SOLO_5x5","tier":"GOLD","division":"II","leaguePoints":50,
                             "wins":10,"losses":5}]})");
  const RankSnapshot first = fetcher->fetch_player_rank(*lcu, "ranked");
  EXPECT_EQ(first.solo_rank, "黄金 II 50");
  EXPECT_EQ(first.mmr_sample, (MmrSample{1782.5f, 1.0f}));
  EXPECT_EQ(fetcher->fetch_player_rank(*lcu, "ranked"), first);
  EXPECT_EQ(client.server().request_count("/lol-ranked/v1/ranked-stats/ranked"), 1u);

  EXPECT_EQ(fetcher->fetch_player_rank(*lcu, "unanswered"), RankSnapshot{});
  replies.set("/lol-ranked/v1/ranked-stats/unanswered",
              R"({"queues":[{"queueType":"RANKED_SOLO_5x5","tier":"GOLD","division":"I"}]})");
  EXPECT_EQ(fetcher->fetch_player_rank(*lcu, "unanswered"), RankSnapshot{});
  EXPECT_EQ(client.server().request_count("/lol-ranked/v1/ranked-stats/unanswered"), 1u);
}

TEST_F(FetcherTest, RankCacheIsEmptiedWhenOverItsLimit) {
  replies.set("/lol-ranked/v1/ranked-stats/new", R"({"queues":[]})");
  fetcher->with_rank_cache([](auto& cache) {
    for (size_t i = 0; i < kRankCacheLimit; ++i) cache["p" + std::to_string(i)] = RankSnapshot{};
  });
  fetcher->fetch_player_rank(*lcu, "new");
  // 800 held: not over the limit
  EXPECT_EQ(fetcher->with_rank_cache([](auto& cache) { return cache.size(); }), kRankCacheLimit + 1);
  replies.set("/lol-ranked/v1/ranked-stats/newer", R"({"queues":[]})");
  fetcher->fetch_player_rank(*lcu, "newer");
  EXPECT_EQ(fetcher->with_rank_cache([](auto& cache) { return cache.size(); }), 1u);
  EXPECT_TRUE(fetcher->with_rank_cache([&](auto& cache) { return cache.count("newer"); }));
}

TEST_F(FetcherTest, SharedByManyThreads) {
  for (int i = 0; i < 4; ++i) {
    replies.set("/lol-ranked/v1/ranked-stats/p" + std::to_string(i),
                R"({"queues":[{"queueType":"RANKED_FLEX_SR","tier":"SILVER","division":"I","leaguePoints":10}]})");
  }
  gateway.script_history({{200, read_real("2026-05-16-hn10/sgp/history-summary-q_2400.json")}});
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 4; ++i) {
        const std::string puuid = "p" + std::to_string((t + i) % 4);
        if (fetcher->fetch_player_rank(*lcu, puuid).flex_rank == "白银 I 10") ++good;
        if (auto h = fetcher->fetch_history_via_sgp(gateway.base_url(), kToken, kRealPuuid); h && h->size() == 1) {
          fetcher->store_history(puuid, *h);
          if (fetcher->cached_history(puuid)) ++good;
        }
        if (t == 0) fetcher->clear_history_cache();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_GE(good.load(), 24);
  EXPECT_EQ(fetcher->with_rank_cache([](auto& cache) { return cache.size(); }), 4u);
}

TEST_F(FetcherTest, HistoryCacheAgeSizeAndReset) {
  const History one{RawMatchRecord{}};
  fetcher->store_history("a", one);
  fetcher->store_history("empty", {});
  EXPECT_FALSE(fetcher->cached_history("empty"));
  clock.advance(base::Millis(89'000));
  EXPECT_EQ(fetcher->cached_history("a"), one);
  clock.advance(base::Millis(1'000));
  EXPECT_FALSE(fetcher->cached_history("a"));

  // A stamp in the future counts as written now.
  fetcher->store_history_entry("future", {static_cast<uint64_t>(clock.unix_seconds()) + 1000, one});
  EXPECT_TRUE(fetcher->cached_history("future"));

  fetcher->clear_history_cache();
  EXPECT_FALSE(fetcher->cached_history("future"));

  for (size_t i = 0; i <= kHistoryCacheLimit; ++i) fetcher->store_history("p" + std::to_string(i), one);
  EXPECT_EQ(fetcher->with_history_cache([](auto& cache) { return cache.size(); }), kHistoryCacheLimit + 1);
  fetcher->store_history("last", one);
  EXPECT_EQ(fetcher->with_history_cache([](auto& cache) { return cache.size(); }), 1u);
}

TEST_F(FetcherTest, LoopbackAgentAcceptsTheGamesSelfSignedCertificate) {
  fakes::HttpsServer game;  // self-signed for 127.0.0.1
  game.serve("/liveclientdata/playerlist", 200, R"([{"team":"ORDER","championName":"安妮"}])");
  fakes::wait_until_serving(game);
  auto o = options_for(gateway.port());
  o.live_client_base = game.url();
  auto with_game = SgpFetcher::create(o);
  auto players = with_game->fetch_live_player_list();
  ASSERT_TRUE(players);
  EXPECT_EQ((*players)[0]["team"], "ORDER");

  fakes::HttpsServer not_a_list;
  not_a_list.serve("/liveclientdata/playerlist", 200, R"({"error":"no game"})");
  fakes::wait_until_serving(not_a_list);
  o.live_client_base = not_a_list.url();
  EXPECT_FALSE(SgpFetcher::create(o)->fetch_live_player_list());
  o.live_client_base = "https://127.0.0.1:" + std::to_string(fakes::refused_port());
  EXPECT_FALSE(SgpFetcher::create(o)->fetch_live_player_list());
}

}  // namespace
}  // namespace sgp
