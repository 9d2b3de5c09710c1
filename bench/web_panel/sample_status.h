#pragma once
// A status as full as it gets in use: a bench, wish list and thirty log lines.

#include <string>

#include "web_panel/state.h"

namespace web_panel::bench {

inline AppStatusDto sample_status() {
  AppStatusDto s;
  s.status_text = "选人阶段";
  s.app_version = "1.0.1";
  s.patch = "15.9";
  s.band = "normal";
  s.show_bench = true;
  s.show_build = true;
  s.hud_scale = 0.85f;
  s.bench_wishlist_ids = {103, 157, 266};
  for (int i = 0; i < 10; ++i) s.bench_champions.push_back({100 + i, "英雄" + std::to_string(i), 48.5f + static_cast<float>(i), i % 2 == 0});
  s.screen_info = "2560x1440";
  s.ocr_ready = true;
  s.lcu_status = "LCU已连接 (端口 54321)";
  s.current_champion = "阿狸";
  s.picked_augments = {"量子计算", "珠光护手"};
  for (int i = 0; i < 30; ++i) {
    s.recent_logs.push_back("[1767139200] [GameFlow] 阶段变化: ChampSelect -> InProgress 第" + std::to_string(i) + "条");
  }
  return s;
}

}  // namespace web_panel::bench
