#pragma once
// One application status with every field set, shared by the tests of its
// written form (web_panel/state_test.cpp) and of the changes made to it
// (app/status_view_test.cpp).

#include "web_panel/state.h"

namespace test_support {

// Every field holds a value of its own that no change of the panel's view
// writes: strings that need escaping (a quote, a line break, a byte that is
// not UTF-8), a negative id, floats with a short form, flags of both values
// side by side, so a key written from the wrong member shows.
inline web_panel::AppStatusDto full_status() {
  web_panel::AppStatusDto s;
  s.status_text = "选人阶段 \"A\"";
  s.app_version = "1.0.1";
  s.patch = "15.9";
  s.band = "high";
  s.show_bench = true;
  s.show_build = false;
  s.hud_scale = 1.0f;
  s.auto_open_panel = true;
  s.enable_chat_hotkey = false;
  s.auto_bench_swap = true;
  s.bench_wishlist_ids = {17, -1};
  s.bench_champions = {{103, "阿狸", 52.3f, true}, {9999, "#9999", 0.0f, false}};
  s.calibrate_on = false;
  s.updating = true;
  s.update_available = false;
  s.latest_version = "1.0.2";
  s.update_notes = "修复\n问题";
  s.update_url = "https://example.invalid/r";
  s.update_downloading = false;
  s.update_message = "";
  s.screen_info = "2560x1440";
  s.ocr_ready = true;
  s.lcu_status = "LCU已连接 (端口 1234)";
  s.current_champion = "阿狸";
  s.picked_augments = {"量子计算"};
  s.recent_logs = {"[1] a", "[2] bad \xFF byte"};
  return s;
}

}  // namespace test_support
