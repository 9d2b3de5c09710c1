// The ten-player report end to end: the real program follows the fake
// client's game-flow phase through the captured queue-2400 game and publishes
// the report on its own "/api/match".

// GoogleTest and the harness first: X11's macros break their headers.
#include <gtest/gtest.h>

#include "app/program_harness.h"

#include <cmath>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "app/worker/jobs.h"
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

// Every row of `team` has the games the scene gave that player: the full
// report, not the preliminary roster (whose rows have none yet).
bool complete(const json& report, const CapturedGame& game, const char* team, size_t size) {
  if (!report.is_object() || !report.contains(team) || report[team].size() != size) return false;
  for (const json& row : report[team]) {
    const auto* player = game.find(row.value("puuid", ""));
    if (!player || row.value("games", 0u) != player->games) return false;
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

// Waits until no history has been asked for during `quiet`: no fetch is
// running (a later phase change would otherwise find the fetch flag taken and
// start none, as the program does).
bool wait_fetches_done(fakes::HttpsServer& client, std::chrono::milliseconds quiet = 1500ms) {
  const auto histories = [&] {
    size_t count = 0;
    for (const auto& request : client.requests())
      if (request.path.rfind("/lol-match-history/", 0) == 0) ++count;
    return count;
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
    const auto* player = game.find(puuid);
    ASSERT_NE(player, nullptr) << puuid;
    SCOPED_TRACE(player->name);
    seen.insert(puuid);
    EXPECT_EQ(player->team, team);
    EXPECT_EQ(row.at("team"), team);
    EXPECT_EQ(row.at("name"), player->name);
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
                                             const matcher::AugmentDatabase& db, const std::filesystem::path& dir) {
  sgp::SgpFetcherOptions options;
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

  // The lobby: the first fetch finds no match.
  json report = match_report();
  ASSERT_TRUE(report.is_object()) << program::panel_get("/api/match").body;
  EXPECT_TRUE(report.at("blue_team").empty());
  EXPECT_TRUE(report.at("red_team").empty());

  // Champion select: the own team only.
  game.champ_select();
  report = wait_report([&](const json& r) { return complete(r, game, "blue_team", 5); });
  ASSERT_TRUE(complete(report, game, "blue_team", 5)) << report.dump() << "\n" << vorlink->log_text();
  EXPECT_EQ(report.at("phase"), "ChampSelect");
  EXPECT_TRUE(report.at("red_team").empty());
  expect_rows(report.at("blue_team"), game, *db, "blue");
  // Which run publishes it depends on who takes the fetch flag first; one of them logs.
  EXPECT_TRUE(vorlink->wait_log("[战绩已更新] 阶段=ChampSelect ", 5s)) << vorlink->log_text();

  // In game: both teams, the pair labelled, the local player's estimate.
  ASSERT_TRUE(wait_fetches_done(scene.client.server()));
  game.in_progress();
  report = wait_report([&](const json& r) {
    return complete(r, game, "blue_team", 5) && complete(r, game, "red_team", 5) && r.value("phase", "") == "InProgress";
  });
  ASSERT_TRUE(complete(report, game, "red_team", 5)) << report.dump() << "\n" << vorlink->log_text();
  EXPECT_TRUE(vorlink->wait_log("[GameFlow] 进入InProgress，秒拉双方10人战绩", 5s)) << vorlink->log_text();
  EXPECT_EQ(report.at("queue_name"), CapturedGame::kQueueName);
  EXPECT_EQ(report.at("sgp_active"), false);
  expect_rows(report.at("blue_team"), game, *db, "blue");
  expect_rows(report.at("red_team"), game, *db, "red");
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

  EXPECT_TRUE(vorlink->running()) << vorlink->log_text();
}

}  // namespace
