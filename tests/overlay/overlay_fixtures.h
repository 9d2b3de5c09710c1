/*
 * Builds the sample data that the overlay tests and the preview draw. Small builders fill one
 * badge, rank row or guide with fixed values, and the four-card functions combine them into a
 * complete choice and then a visible state. The golden files and many expected strings rest on
 * these values, so changing one changes what those tests must expect.
 */
#pragma once
// Badges, rows and guides for the overlay tests.

#include <optional>
#include <string>
#include <vector>

#include "overlay/overlay_state.h"

namespace overlay::fixtures {

inline BadgeItem badge(std::string grade, std::string name, ScreenRect rect, int32_t y) {
  BadgeItem item;
  item.recommendation.name = std::move(name);
  item.recommendation.grade = std::move(grade);
  item.recommendation.note = "高胜率核心沃林";
  item.recommendation.pick_rate = 12.34f;
  item.recommendation.score = 88;
  // Source 0 makes the badge's second line name the state's title; other values give the general
  // label.
  item.recommendation.source = 0;
  item.rect = rect;
  item.y = y;
  return item;
}

inline matcher::HeroRankItem rank_row(std::string name, float win_rate, uint32_t rank, bool is_current = false) {
  matcher::HeroRankItem row;
  // The title must copy the name before the next line moves it away.
  row.title = name;
  row.name = std::move(name);
  row.win_rate = win_rate;
  row.rank = rank;
  row.is_current = is_current;
  return row;
}

inline matcher::HeroBuildInfo guide(std::string enemy_tip) {
  matcher::HeroBuildInfo info;
  info.champion_name = "疾风剑豪";
  info.win_rate = 53.26f;
  info.rank = 7;
  info.core_build = {"狂战士胫甲", "无尽之刃", "饮血剑"};
  info.spells = "闪现 + 疾跑";
  info.enemy_tip = std::move(enemy_tip);
  return info;
}

// The four card rectangles of the default four-card layout on a 1920 x 1080 screen.
inline std::vector<ScreenRect> four_cards_1080() {
  return {{221, 423, 298, 48}, {614, 423, 298, 48}, {1008, 423, 298, 48}, {1401, 423, 298, 48}};
}

// A four-card augment choice with every kind of line: grades, tag, synergy,
// the general source and a missing pick rate.
inline std::vector<BadgeItem> four_card_choice() {
  const auto cards = four_cards_1080();
  // The first badge, for example, gets y = 423 + 216 = 639.
  const int32_t dy = 216;  // badge_y_offset_ratio 0.2 of 1080
  std::vector<BadgeItem> badges;
  badges.push_back(badge("S+", "珠光护手", cards[0], cards[0].y + dy));
  badges.back().recommendation.archetype_tag = "★暴击流";
  badges.back().recommendation.synergy_item = "无尽之刃";
  badges.push_back(badge("S", "歌利亚巨人", cards[1], cards[1].y + dy));
  badges.back().recommendation.source = 1;
  badges.back().recommendation.note = "通用强度参考";
  badges.push_back(badge("A", "踢踏舞", cards[2], cards[2].y + dy));
  // A rate of zero is painted as 暂无 instead of a percentage.
  badges.back().recommendation.pick_rate = 0.0f;
  badges.push_back(badge("B", "面包与黄油", cards[3], cards[3].y + dy));
  badges.back().recommendation.score = 60;
  badges.back().recommendation.note = "暂无该沃林样本数据";
  return badges;
}

inline OverlayState four_card_state() {
  OverlayState state;
  // Going through apply_show_badges fills the state as the handle's tests expect it, with
  // visibility and title included.
  apply_show_badges(state, "疾风剑豪", true, four_card_choice(), guide("敌方多前排坦克 → 优先穿透/百分比伤害/灼烧"));
  return state;
}

}  // namespace overlay::fixtures
