// The panel's and the tray's records: first values and each change touching
// only its own fields.

#include <gtest/gtest.h>

#include <functional>
#include <string_view>
#include <type_traits>

#include "app/worker/status_view.h"
#include "support/app_status.h"

namespace {

using app::TrayViewState;
using web_panel::AppStatusDto;
using web_panel::BenchHeroDto;
namespace view = app::view;

// The shared full status with every flag turned over: each change runs from
// both, so a flag it should write differs from the start in one of them.
AppStatusDto flags_turned_over(AppStatusDto s) {
  // Works on its own copy, so the caller's record stays as it was. The test of the type must be
  // `if constexpr`, since !member would not compile for a string or a list. A bool that
  // visit_fields passes is turned over without being named here.
  visit_fields(s, [](std::string_view, auto& member, const auto&...) {
    if constexpr (std::is_same_v<std::decay_t<decltype(member)>, bool>) member = !member;
  });
  return s;
}

// One change of a view record and what it must leave: `expect` applied to
// the start gives the expected record.
template <class State>
struct ChangeCase {
  const char* name;
  // `change` calls the function under test, while `expect` writes the fields by hand, so the
  // expected record never depends on the code being checked.
  std::function<void(State&)> change;
  std::function<void(State&)> expect;
};

// A starting record with the name that a failure message shows for it.
template <class State>
struct Start {
  const char* name;
  State state;
};

// Each change, from each start, changes exactly what its case expects.
template <class State>
void expect_each_change_sets_only_its_own_fields(const std::vector<Start<State>>& starts,
                                                 const std::vector<ChangeCase<State>>& cases) {
  for (const auto& start : starts) {
    SCOPED_TRACE(start.name);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      // Both records are fresh copies of the start, so no case builds on the one before and their
      // order doesn't matter.
      State actual = start.state;
      c.change(actual);
      State expected = start.state;
      c.expect(expected);
      // Compares whole records, so a change that also writes a field outside its case fails,
      // provided the value written differs from the one in the start.
      EXPECT_EQ(actual, expected);
    }
  }
}

TEST(StatusView, EachPanelChangeSetsOnlyItsOwnFields) {
  // The two links of `newer` differ, so the expected update_url shows which one reaches the
  // record: the page and not the installer.
  app::UpdateCheckResult newer{"1.0.1", "1.2.0", "notes", "https://dl.example/setup.exe", "https://page.example/", true};
  app::UpdateCheckResult same{"1.0.1", "1.0.1", "", "", "https://page.example/r", false};
  // A function that needs only the record is passed by name; the others get a lambda that supplies
  // their arguments. An overloaded function can't be passed by bare name, because std::function
  // could not choose between the overloads.
  const std::vector<ChangeCase<AppStatusDto>> cases = {
      {"idle after champion select", view::idle_after_champ_select,
       [](AppStatusDto& s) { s.status_text = "待机中"; s.bench_champions.clear(); }},
      {"idle after game", view::idle_after_game,
       [](AppStatusDto& s) {
         // The reverse of the case before: here the champion and the picked augments go and the
         // bench list stays.
         s.status_text = "待机中";
         s.current_champion.clear();
         s.picked_augments.clear();
       }},
      {"picked list", [](AppStatusDto& s) { view::picked_list(s, {"a", "b"}); },
       [](AppStatusDto& s) { s.picked_augments = {"a", "b"}; }},
      {"picked list cleared", view::picked_list_cleared, [](AppStatusDto& s) { s.picked_augments.clear(); }},
      {"auto-open flag", [](AppStatusDto& s) { view::auto_open_flag(s, false); },
       [](AppStatusDto& s) { s.auto_open_panel = false; }},
      {"chat-hotkey flag", [](AppStatusDto& s) { view::chat_hotkey_flag(s, false); },
       [](AppStatusDto& s) { s.enable_chat_hotkey = false; }},
      {"bench-swap flag", [](AppStatusDto& s) { view::bench_swap_flag(s, false); },
       [](AppStatusDto& s) { s.auto_bench_swap = false; }},
      {"bench flag", [](AppStatusDto& s) { view::bench_flag(s, false); }, [](AppStatusDto& s) { s.show_bench = false; }},
      {"build flag", [](AppStatusDto& s) { view::build_flag(s, false); }, [](AppStatusDto& s) { s.show_build = false; }},
      {"HUD scale", [](AppStatusDto& s) { view::hud_scale(s, 1.3f); }, [](AppStatusDto& s) { s.hud_scale = 1.3f; }},
      {"wishlist", [](AppStatusDto& s) { view::wishlist(s, {9}); }, [](AppStatusDto& s) { s.bench_wishlist_ids = {9}; }},
      {"calibration flag", [](AppStatusDto& s) { view::calibration_flag(s, false); },
       [](AppStatusDto& s) { s.calibrate_on = false; }},
      {"patch and band", [](AppStatusDto& s) { view::patch_and_band(s, "25.1", "low"); },
       [](AppStatusDto& s) {
         s.patch = "25.1";
         s.band = "low";
       }},
      {"updating off", [](AppStatusDto& s) { view::updating(s, false); }, [](AppStatusDto& s) { s.updating = false; }},
      {"checking message", view::checking_message,
       [](AppStatusDto& s) { s.update_message = "正在检查软件新版本..."; }},
      {"update result, newer", [&](AppStatusDto& s) { view::update_result(s, newer); },
       [](AppStatusDto& s) {
         // The message is built from the latest version with a "v" in front: 1.2.0 gives "v1.2.0".
         s.update_available = true;
         s.latest_version = "1.2.0";
         s.update_notes = "notes";
         s.update_url = "https://page.example/";
         s.update_message = "发现新版本 v1.2.0，可一键在线升级";
       }},
      {"update result, latest", [&](AppStatusDto& s) { view::update_result(s, same); },
       [](AppStatusDto& s) {
         s.update_available = false;
         s.latest_version = "1.0.1";
         // Empty notes are written too, so the notes of an earlier result don't stay next to this
         // one. The version and the link are also set although there is nothing to install.
         s.update_notes = "";
         s.update_url = "https://page.example/r";
         s.update_message = "当前已是最新版本 v1.0.1";
       }},
      {"update failure", [](AppStatusDto& s) { view::update_failure(s, "离线"); },
       [](AppStatusDto& s) { s.update_message = "检查更新失败: 离线"; }},
      {"downloading", view::downloading,
       [](AppStatusDto& s) {
         s.update_downloading = true;
         s.update_message = "正在高速下载新版安装程序，请稍候...";
       }},
      {"download ended", [](AppStatusDto& s) { view::download_ended(s, "写入更新包失败: x"); },
       [](AppStatusDto& s) {
         // update_available isn't listed, so the end of a download must leave it as it was. The
         // message is taken over unchanged.
         s.update_downloading = false;
         s.update_message = "写入更新包失败: x";
       }},
      {"game status", [](AppStatusDto& s) { view::game_status(s, "对局中 - 安妮", "安妮"); },
       [](AppStatusDto& s) {
         s.status_text = "对局中 - 安妮";
         s.current_champion = "安妮";
         // The picks of the last game must not show in a new one. The bench list isn't touched by
         // this change.
         s.picked_augments.clear();
       }},
      {"champion-select status", [](AppStatusDto& s) { view::champ_select_status(s, "选人阶段"); },
       [](AppStatusDto& s) {
         // Clears the bench but keeps the champion and the picks.
         s.status_text = "选人阶段";
         s.bench_champions.clear();
       }},
      {"champion select to game", [](AppStatusDto& s) { view::champ_select_to_game(s, "对局中 - 安妮", "安妮"); },
       [](AppStatusDto& s) {
         // Joins the two changes above in one step: the fields of the game status plus the emptied
         // bench.
         s.status_text = "对局中 - 安妮";
         s.current_champion = "安妮";
         s.picked_augments.clear();
         s.bench_champions.clear();
       }},
      {"bench list", [](AppStatusDto& s) { view::bench_list(s, {BenchHeroDto{7, "#7", 0.0f, false}}); },
       [](AppStatusDto& s) { s.bench_champions = {BenchHeroDto{7, "#7", 0.0f, false}}; }},
  };
  const AppStatusDto full = test_support::full_status();
  // Two starts, because one can hide a missing write: if auto_open_flag(s, false) did nothing, a
  // start that already holds false would still match, while the one holding true fails.
  expect_each_change_sets_only_its_own_fields<AppStatusDto>(
      {{"from the full status", full}, {"with its flags turned over", flags_turned_over(full)}}, cases);
}

TEST(StatusView, TheClientStatusChangesOnlyWhileTheClientIsStillBeingLookedFor) {
  AppStatusDto status;
  // The text itself is the state: client_status() acts only while it finds the searching text, so
  // this string has to equal the one it compares with.
  status.lcu_status = "检测客户端中...";
  view::client_status(status, true);
  EXPECT_EQ(status.lcu_status, "已检测到客户端");
  // The search is over, so a later false must not take back a client that was found.
  view::client_status(status, false);
  EXPECT_EQ(status.lcu_status, "已检测到客户端");
  // Set back by hand, because the first answer ended the search and the "not found" branch can be
  // reached only from the searching text.
  status.lcu_status = "检测客户端中...";
  view::client_status(status, false);
  EXPECT_EQ(status.lcu_status, "未检测到客户端");
}

// The functions share names with the panel's, such as bench_flag; the type of the record selects
// the tray's version.
TEST(StatusView, EachTrayChangeSetsOnlyItsOwnFields) {
  // One start is enough here: all five flags are true and each flag case writes false, and the old
  // texts differ from every text the cases write. A write that is left out therefore always shows.
  const TrayViewState filled{"old", "old patch", "old band", true, true, true, true, true};
  const std::vector<ChangeCase<TrayViewState>> cases = {
      {"idle", view::idle, [](TrayViewState& v) { v.status_text = "待机中"; }},
      {"status text", [](TrayViewState& v) { view::status_text(v, "选人阶段"); },
       [](TrayViewState& v) { v.status_text = "选人阶段"; }},
      {"auto-open flag", [](TrayViewState& v) { view::auto_open_flag(v, false); },
       [](TrayViewState& v) { v.auto_open_panel = false; }},
      {"bench flag", [](TrayViewState& v) { view::bench_flag(v, false); }, [](TrayViewState& v) { v.show_bench = false; }},
      {"build flag", [](TrayViewState& v) { view::build_flag(v, false); }, [](TrayViewState& v) { v.show_build = false; }},
      {"calibration flag", [](TrayViewState& v) { view::calibration_flag(v, false); },
       [](TrayViewState& v) { v.calibrate = false; }},
      {"patch and band", [](TrayViewState& v) { view::patch_and_band(v, "25.1", "high"); },
       [](TrayViewState& v) {
         v.patch = "25.1";
         v.band = "high";
       }},
      {"updating off", [](TrayViewState& v) { view::updating(v, false); }, [](TrayViewState& v) { v.updating = false; }},
  };
  expect_each_change_sets_only_its_own_fields<TrayViewState>({{"from a filled tray state", filled}}, cases);
}

}  // namespace
