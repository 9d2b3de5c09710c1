// The ten-player report end to end: the real program follows the fake
// client's game-flow phase through the captured queue-2400 game and publishes
// the report on its own "/api/match", once with the client API alone (no
// gateway credentials) and once through the gateway, which the program
// reaches by its real host name in a test machine of its own (hosts file
// and CA bundle, see program::TestMachine).

// GoogleTest and the harness first: X11's macros break their headers.
#include <gtest/gtest.h>

#include "app/program_harness.h"

#include <cmath>
#include <fstream>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "app/worker/jobs.h"
#include "fakes/fake_gateway.h"
#include "fakes/test_certs.h"
#include "lcu/lcu.h"
#include "matcher/database.h"
#include "report_captured_game.h"
#include "sgp/fetcher.h"
#include "sgp/records.h"

namespace {

using namespace std::chrono_literals;
using app::testing::CapturedGame;
using nlohmann::json;

json match_report() {
  const auto reply = program::panel_get("/api/match");
  if (reply.status != 200) return json();
  return json::parse(reply.body, nullptr, false);
}

// The scene's player of a row: by puuid, or by name for a row only the
// game's player list knows (a placeholder without history).
const app::testing::CapturedPlayer* player_of(const json& row, const CapturedGame& game) {
  const std::string puuid = row.value("puuid", "");
  if (const auto* player = game.find(puuid)) return player;
  if (puuid.rfind(sgp::kPlaceholderPrefix, 0) != 0) return nullptr;
  for (const auto& p : game.players())
    if (p.name == row.value("name", "")) return &p;
  return nullptr;
}

bool live_only(const json& row) { return row.value("puuid", "").rfind(sgp::kPlaceholderPrefix, 0) == 0; }

// Every row of `team` has the games the scene gave that player: the full
// report, not the preliminary roster (whose rows have none yet).
bool complete(const json& report, const CapturedGame& game, const char* team, size_t size) {
  if (!report.is_object() || !report.contains(team) || report[team].size() != size) return false;
  for (const json& row : report[team]) {
    const auto* player = player_of(row, game);
    if (!player || row.value("games", 0u) != (live_only(row) ? 0u : player->games)) return false;
  }
  return true;
}

// Waits for the report to satisfy `ready`; the last report read.
json wait_report(const std::function<bool(const json&)>& ready, std::chrono::milliseconds limit = 30s) {
  json report;
  program::wait_until(
      [&] {
        report = match_report();
        return ready(report);
      },
      limit);
  return report;
}

size_t requests_starting(const fakes::HttpsServer& server, const std::string& prefix) {
  size_t count = 0;
  for (const auto& request : server.requests())
    if (request.path.rfind(prefix, 0) == 0) ++count;
  return count;
}

constexpr const char* kClientHistories = "/lol-match-history/";
constexpr const char* kGatewayHistories = "/match-history-query/";

// Waits until no history has been asked for during `quiet`: no fetch is
// running (a later phase change would otherwise find the fetch flag taken and
// start none, as the program does).
bool wait_fetches_done(const fakes::HttpsServer& client, const fakes::HttpsServer* gateway,
                       std::chrono::milliseconds quiet = 1500ms) {
  const auto histories = [&] {
    return requests_starting(client, kClientHistories) +
           (gateway ? requests_starting(*gateway, kGatewayHistories) : 0);
  };
  auto last = histories();
  auto since = std::chrono::steady_clock::now();
  return program::wait_until(
      [&] {
        const auto now = histories();
        if (now != last) {
          last = now;
          since = std::chrono::steady_clock::now();
        }
        return std::chrono::steady_clock::now() - since >= quiet;
      },
      30s);
}

std::string champion_name(const matcher::AugmentDatabase& db, int32_t id) {
  if (auto hero = db.lookup_hero_by_id(id, false)) return hero->name;
  return "#" + std::to_string(id);
}

// The rows the issue names, checked against the scene.
void expect_rows(const json& rows, const CapturedGame& game, const matcher::AugmentDatabase& db,
                 const std::string& team) {
  std::set<std::string> seen;
  for (const json& row : rows) {
    const std::string puuid = row.at("puuid");
    const auto* player = player_of(row, game);
    ASSERT_NE(player, nullptr) << row.dump();
    SCOPED_TRACE(player->name);
    seen.insert(puuid);
    EXPECT_EQ(player->team, team);
    EXPECT_EQ(row.at("team"), team);
    EXPECT_EQ(row.at("name"), player->name);
    if (live_only(row)) {
      // Known from the player list alone: name and champion, nothing fetched.
      EXPECT_EQ(row.at("champion_id"), player->champion_id);
      EXPECT_EQ(row.at("champion_name"), champion_name(db, player->champion_id));
      EXPECT_EQ(row.at("games"), 0);
      EXPECT_EQ(row.at("party_label"), "");
      continue;
    }
    EXPECT_EQ(row.at("tag"), "#" + player->tag_line);
    EXPECT_EQ(row.at("champion_id"), player->champion_id);
    EXPECT_EQ(row.at("champion_name"), champion_name(db, player->champion_id));
    EXPECT_EQ(row.at("solo_rank"), player->solo_rank);
    EXPECT_EQ(row.at("games"), player->games);
    EXPECT_EQ(row.at("matches").size(), std::min<size_t>(player->games, 20));
    EXPECT_EQ(row.at("recent").size(), std::min<size_t>(player->games, 6));
    const bool self = puuid == game.self().puuid;
    EXPECT_EQ(row.at("is_self"), self);
    const bool paired = puuid == game.players()[CapturedGame::kPairSeats[0]].puuid ||
                        puuid == game.players()[CapturedGame::kPairSeats[1]].puuid;
    EXPECT_EQ(row.at("party_label"), paired ? "小队A" : "");
    EXPECT_GE(row.at("est_mmr").get<uint32_t>(), 600u);
    EXPECT_LE(row.at("est_mmr").get<uint32_t>(), 3900u);
    EXPECT_FALSE(row.at("est_tier").get<std::string>().empty());
  }
  EXPECT_EQ(seen.size(), 5u);
}

// The fetches the program makes, in this process, against the same fake
// client: the report the program must publish in game (its first estimate of
// the local player, made in champion select, is the stored one in game). The
// client is back in the lobby afterwards.
sgp::MatchPanelSnapshot expected_game_report(fakes::FakeClientApi& client, CapturedGame& game,
                                             const matcher::AugmentDatabase& db, const std::filesystem::path& dir,
                                             sgp::SgpFetcherOptions options = {}) {
  options.profile_path = dir / "mmr_profile.json";
  options.live_client_base = "https://127.0.0.1:" + std::to_string(program::kLiveClientPort);
  auto fetcher = sgp::SgpFetcher::create(options);
  lcu::LcuOptions lo;
  lo.lockfile_override = client.lockfile_dir().string();
  auto lcu = lcu::LcuClient::create(lo).value();
  game.champ_select();
  (void)fetcher->fetch_current_match_progressive(*lcu, db, {});
  game.in_progress();
  auto report = fetcher->fetch_current_match_progressive(*lcu, db, {});
  game.lobby();
  return report.value_or(sgp::MatchPanelSnapshot{});
}

// The program's walk through the captured game, checked on its "/api/match":
// the lobby, champion select (own team), the game (both teams), the end.
void expect_the_walk_through_the_game(program::ProgramScene& scene, CapturedGame& game,
                                      const matcher::AugmentDatabase& db, program::RunningProgram& vorlink,
                                      const sgp::MatchPanelSnapshot& expected, const fakes::HttpsServer* gateway) {
  const bool through_gateway = gateway != nullptr;
  // The lobby: the first fetch finds no match.
  json report = match_report();
  ASSERT_TRUE(report.is_object()) << program::panel_get("/api/match").body;
  EXPECT_TRUE(report.at("blue_team").empty());
  EXPECT_TRUE(report.at("red_team").empty());

  // Champion select: the own team only.
  game.champ_select();
  report = wait_report([&](const json& r) { return complete(r, game, "blue_team", 5); });
  ASSERT_TRUE(complete(report, game, "blue_team", 5)) << report.dump() << "\n" << vorlink.log_text();
  EXPECT_EQ(report.at("phase"), "ChampSelect");
  EXPECT_EQ(report.at("sgp_active"), through_gateway);
  EXPECT_TRUE(report.at("red_team").empty());
  expect_rows(report.at("blue_team"), game, db, "blue");
  // Which run publishes it depends on who takes the fetch flag first; one of them logs.
  const std::string published =
      std::string("[战绩已更新] 阶段=ChampSelect 蓝5人 红0人 SGP凭据=") + (through_gateway ? "有" : "无");
  EXPECT_TRUE(vorlink.wait_log(published, 5s)) << vorlink.log_text();

  // In game: both teams, the pair labelled, the local player's estimate.
  ASSERT_TRUE(wait_fetches_done(scene.client.server(), gateway));
  game.in_progress();
  report = wait_report([&](const json& r) {
    return complete(r, game, "blue_team", 5) && complete(r, game, "red_team", 5) && r.value("phase", "") == "InProgress";
  });
  ASSERT_TRUE(complete(report, game, "red_team", 5)) << report.dump() << "\n" << vorlink.log_text();
  EXPECT_TRUE(vorlink.wait_log("[GameFlow] 进入InProgress，秒拉双方10人战绩", 5s)) << vorlink.log_text();
  EXPECT_EQ(report.at("queue_name"), CapturedGame::kQueueName);
  EXPECT_EQ(report.at("sgp_active"), through_gateway);
  expect_rows(report.at("blue_team"), game, db, "blue");
  expect_rows(report.at("red_team"), game, db, "red");
  EXPECT_EQ(report.at("blue_party_summary"), "2黑");
  EXPECT_EQ(report.at("red_party_summary"), "");
  json self_row;
  for (const json& row : report.at("blue_team"))
    if (row.at("is_self")) self_row = row;
  ASSERT_TRUE(self_row.is_object());
  EXPECT_EQ(report.at("self_mmr"), self_row.at("est_mmr"));
  EXPECT_EQ(report.at("self_tier"), self_row.at("est_tier"));
  // The stored profile of the local player: kept from the first estimate of this game.
  const json profile = json::parse(program::read_text(scene.folder.root() / "data" / "mmr_profile.json"), nullptr, false);
  ASSERT_TRUE(profile.contains(game.self().puuid)) << profile.dump();
  EXPECT_EQ(profile[game.self().puuid].at("last_game_id"), game.game_id());
  EXPECT_EQ(std::lround(profile[game.self().puuid].at("mmr").get<double>()), self_row.at("est_mmr").get<long>());

  // The whole report is what the fetcher makes of the same replies (its time aside).
  json expected_json = json::parse(sgp::to_json_bytes(expected));
  expected_json.erase("updated_at");
  report.erase("updated_at");
  EXPECT_EQ(report, expected_json);

  // The game ends: the report is reset.
  game.end_of_game();
  report = wait_report([](const json& r) {
    return r.is_object() && r.at("blue_team").empty() && r.at("red_team").empty();
  });
  EXPECT_TRUE(report.at("blue_team").empty()) << report.dump();
  EXPECT_TRUE(report.at("red_team").empty());
  EXPECT_EQ(report.at("phase"), sgp::kIdlePhase);

  EXPECT_TRUE(vorlink.running()) << vorlink.log_text();
}

TEST(ReportProgram, TheCapturedGameIsReportedInChampSelectThenInGameAndClearedAtTheEnd) {
  program::ProgramScene scene;
  CapturedGame game(scene.client.server());
  auto db = app::load_database(scene.folder.root());
  ASSERT_TRUE(db.ok()) << db.error();
  fakes::TempDir own;
  const sgp::MatchPanelSnapshot expected = expected_game_report(scene.client, game, *db, own.path());
  ASSERT_EQ(expected.blue_team.size() + expected.red_team.size(), 10u);
  auto vorlink = scene.start();
  ASSERT_TRUE(vorlink->started());
  ASSERT_TRUE(vorlink->wait_log("软件启动成功 | ")) << vorlink->log_text();
  expect_the_walk_through_the_game(scene, game, *db, *vorlink, expected, nullptr);
  // Without gateway credentials every history is the client's.
  EXPECT_GE(requests_starting(scene.client.server(), kClientHistories), 10u);
}

// The shipped sample data knows only a few champions; the game's player list
// names champions, and its entries are matched to the seated players through
// them, as with the full data of a release. Each champion of the captured
// game missing from the folder's data is added under its English name.
void add_the_games_champions(const program::ProgramFolder& folder, const CapturedGame& game) {
  const auto path = folder.root() / "data" / "stats.json";
  json stats = json::parse(program::read_text(path));
  json& champions = stats.at("champions");
  ASSERT_FALSE(champions.empty());
  for (const auto& player : game.players()) {
    bool known = false;
    for (const auto& [title, entry] : champions.items()) known = known || entry.value("id", 0) == player.champion_id;
    if (known) continue;
    json entry = champions.begin().value();
    entry["id"] = player.champion_id;
    entry["alias_en"] = player.champion_name;
    champions[player.champion_name] = entry;
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << stats.dump();
}

// With the client's gateway credentials the histories come from the gateway
// at its real host name, the other team from its spectator roster and the
// game's player list; the client is asked for no history at all.
TEST(ReportProgram, WithGatewayCredentialsTheReportComesThroughTheGateway) {
  program::ProgramScene scene;
  fakes::TestCa ca;
  fakes::FakeGateway gateway(ca, CapturedGame::kGatewayHost, CapturedGame::kGatewayPort);
  gateway.require_bearer(CapturedGame::kToken);
  CapturedGame game(scene.client.server());
  game.use_gateway(gateway);
  scene.game.set_player_list(game.live_player_list().dump());
  add_the_games_champions(scene.folder, game);
  auto db = app::load_database(scene.folder.root());
  ASSERT_TRUE(db.ok()) << db.error();
  fakes::TempDir own;
  sgp::SgpFetcherOptions direct;
  direct.extra_ca_file = ca.cert_file();
  direct.gateway_pins = {{CapturedGame::kGatewayHost, CapturedGame::kGatewayPort, "127.0.0.1"}};
  const sgp::MatchPanelSnapshot expected = expected_game_report(scene.client, game, *db, own.path(), direct);
  ASSERT_TRUE(expected.sgp_active);
  ASSERT_EQ(expected.blue_team.size() + expected.red_team.size(), 10u);
  ASSERT_EQ(requests_starting(scene.client.server(), kClientHistories), 0u);
  gateway.server().clear_requests();
  scene.client.server().clear_requests();
  scene.game.server().clear_requests();

  program::StartOptions options;
  options.machine = program::TestMachine{{CapturedGame::kGatewayHost}, ca.cert_pem()};
  auto vorlink = scene.start(options);
  if (!vorlink->machine_error().empty()) {
    GTEST_SKIP() << "no user and mount namespace for the program here: " << vorlink->machine_error();
  }
  ASSERT_TRUE(vorlink->started());
  ASSERT_TRUE(vorlink->wait_log("软件启动成功 | ")) << vorlink->log_text() << vorlink->stderr_text();
  expect_the_walk_through_the_game(scene, game, *db, *vorlink, expected, &gateway.server());

  // The gateway answered: every history, with the client's token, and the spectator roster.
  for (const auto& player : game.players()) {
    if (&player == &game.players()[CapturedGame::kLiveOnlySeat]) continue;
    EXPECT_GE(requests_starting(gateway.server(), std::string(kGatewayHistories) + "v1/products/lol/" + player.puuid),
              1u)
        << player.name;
  }
  EXPECT_GE(requests_starting(gateway.server(), "/gsm/v1/ledge/spectator/region/HN10/puuid/" + game.self().puuid), 1u);
  for (const auto& request : gateway.requests()) {
    const auto authorization = request.headers.find("Authorization");
    EXPECT_TRUE(authorization != request.headers.end() &&
                authorization->second == std::string("Bearer ") + CapturedGame::kToken)
        << request.target;
  }
  EXPECT_EQ(requests_starting(scene.client.server(), kClientHistories), 0u);
  EXPECT_GE(scene.game.server().request_count("/liveclientdata/playerlist"), 1u);
}

}  // namespace
