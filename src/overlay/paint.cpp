/*
 * Turns a state and a screen size into a flat list of drawing operations, without touching a
 * window or a graphics library. The screen height gives one scale factor, from which a Frame of
 * common lengths and fonts is derived and passed to every panel function. Each panel appends its
 * box first and its texts after it, because the list is drawn in order. Rectangles from the state
 * are already in screen pixels and are not scaled; sums with them are made in 64 bits and
 * saturated.
 */
#include "overlay/paint.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/numeric.h"

namespace overlay {

namespace {

// No panel colour may equal kKeyColor: the X11 window cuts out pixels of that colour, which would
// leave holes in the panel.
constexpr Color kPanelFill = rgb(0x141C26);
constexpr Color kCalibBorder = rgb(0xFF3333);
constexpr Color kCalibFill = rgb(0x181820);
constexpr Color kCalibText = rgb(0xFFFFFF);
constexpr Color kGold = rgb(0xFFC824);
constexpr Color kRateHigh = rgb(0x88EE66);
constexpr Color kRateMid = rgb(0xF0F0F0);
constexpr Color kRateLow = rgb(0xFF8888);
constexpr Color kGradeS = rgb(0xC870F0);
constexpr Color kGradeA = rgb(0x23A6F5);
constexpr Color kGradeB = rgb(0x66CC66);
constexpr Color kGradeOther = rgb(0x999999);
constexpr Color kBodyText = rgb(0xF2F2F2);
constexpr Color kNoteText = rgb(0xD4C4B8);
constexpr Color kSynergyText = rgb(0xFFD655);
constexpr Color kGuideAccent = rgb(0x40C8E6);
constexpr Color kEnemyTipText = rgb(0xFFE078);

constexpr size_t kMaxRankRows = 10;

// With x = 2147483000 and a width of 1920 the sum is 2147484920, which no longer fits 32 bits; it
// becomes 2147483647 instead of wrapping to a negative edge.
int32_t saturate(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// "{:.1}" of an f32, with the spellings of non-finite values kept as "NaN", "inf", "-inf".
std::string one_decimal(float value) {
  if (std::isnan(value)) return "NaN";
  return base::fixed(value, 1);
}

// Everything a paint derives from the screen size.
struct Frame {
  int32_t width;
  int32_t height;
  float s;
  int32_t corner;  // r
  int32_t pen;     // pw
  int32_t pad;
  Font bold;
  Font normal;

  // Lengths are written for a screen 1080 pixels high: len(14) is 14 there, and 19 at a height of
  // 1440 (14 x 1.333 = 18.67).
  int32_t len(float n) const { return scaled(n, s); }
};

// A size of zero or less counts as 1 pixel. At a height of 2160 the scale is 2, giving corner 24,
// pen 4, pad 28 and font heights 50 and 38.
Frame make_frame(Size screen) {
  Frame f{};
  f.width = std::max(screen.width, 1);
  f.height = std::max(screen.height, 1);
  f.s = scale_for_height(f.height);
  f.corner = f.len(12.0f);
  f.pen = std::max(f.len(2.0f), 2);
  f.pad = f.len(14.0f);
  f.bold = Font{f.len(25.0f), 700};
  f.normal = Font{f.len(19.0f), 400};
  return f;
}

void text(DisplayList& out, std::string line, Box box, Font font, Color color) {
  out.ops.push_back(TextLine{std::move(line), box, font, color});
}

void paint_calibration(DisplayList& out, const Frame& f, const std::vector<CalibrationFrame>& calib) {
  // Only the pen and the font follow the scale here; the frame must lie exactly on the stored
  // rectangle, and the corner and text inset stay at 8 pixels.
  const int32_t pen = std::max(f.len(3.0f), 2);
  for (const auto& [name, rect] : calib) {
    const int32_t right = saturate(int64_t{rect.x} + rect.w);
    const int32_t bottom = saturate(int64_t{rect.y} + rect.h);
    out.ops.push_back(RoundRect{Box{rect.x, rect.y, right, bottom}, 8, pen, kCalibBorder, kCalibFill});
    text(out, "识别框 [" + name + "] (" + std::to_string(rect.w) + "x" + std::to_string(rect.h) + ")",
         Box{saturate(int64_t{rect.x} + 8), rect.y, saturate(int64_t{right} - 8), bottom}, f.bold, kCalibText);
  }
}

Color rate_color(const matcher::HeroRankItem& item) {
  if (item.is_current) return kGold;
  if (item.win_rate >= 52.0f) return kRateHigh;
  if (item.win_rate > 47.0f || std::isnan(item.win_rate)) return kRateMid;
  return kRateLow;
}

void paint_champ_select(DisplayList& out, const Frame& f, const std::vector<matcher::HeroRankItem>& items) {
  const int32_t rows = static_cast<int32_t>(std::min(items.size(), kMaxRankRows));
  const int32_t a = f.len(24.0f);
  const int32_t right = a + f.len(370.0f);
  const int32_t row_h = f.len(28.0f);
  const int32_t header = a + f.len(40.0f);
  // The box grows with the rows. At scale 1 with three rows, header is 64 and the bottom 64 + 14 +
  // 84 = 162; the rows run from 68 to 152, which leaves 10 pixels below the last one.
  out.ops.push_back(RoundRect{Box{a, a, right, header + f.pad + rows * row_h}, f.corner, f.pen, kGold, kPanelFill});
  text(out, "沃林托维 · 备战席胜率榜", Box{a + f.pad, a + f.len(8.0f), right - f.pad, header}, f.bold, kGold);
  int32_t top = header + f.len(4.0f);
  for (int32_t i = 0; i < rows; ++i, top += row_h) {
    const auto& item = items[static_cast<size_t>(i)];
    std::string line = std::string(item.is_current ? "★当前 " : "      ") + item.name + "  胜率 " +
                       one_decimal(item.win_rate) + "% (#" + std::to_string(item.rank) + "名)";
    text(out, std::move(line), Box{a + f.pad, top, right - f.pad, top + row_h}, f.normal, rate_color(item));
  }
}

Color grade_color(const std::string& grade) {
  if (grade == "S+") return kGold;
  if (grade == "S") return kGradeS;
  if (grade == "A") return kGradeA;
  if (grade == "B") return kGradeB;
  return kGradeOther;
}

// At scale 1 with four cards, a card of 250 gives 292, raised to 305, and a card of 400 gives 442,
// cut to 368. In the other layout 368 is the minimum and there is no upper limit: 250 gives 368,
// 400 gives 460.
int32_t badge_width(const Frame& f, bool four_card_layout, int32_t card_width) {
  if (four_card_layout) {
    return saturate(std::clamp<int64_t>(int64_t{card_width} + f.len(42.0f), f.len(305.0f), f.len(368.0f)));
  }
  return saturate(std::max<int64_t>(int64_t{card_width} + f.len(60.0f), f.len(368.0f)));
}

// Centred on the card, kept between 28s and W - 8s - d. On a screen too narrow
// for both limits the left one wins, so the badge starts on screen.
int32_t badge_left(const Frame& f, const ScreenRect& card, int32_t width) {
  // On a 1920-wide screen at scale 1, a card at x = 1700, 250 wide, with a badge of 368 gives 1700
  // + 125 - 184 = 1641. The highest left edge is 1920 - 8 - 368 = 1544, so 1544 is used. A card at
  // x = 0 gives -59 and ends at 28.
  const int64_t candidate = int64_t{card.x} + card.w / 2 - width / 2;
  const int64_t highest = std::max<int64_t>(int64_t{f.width} - f.len(8.0f) - width, 0);
  const int64_t lowest = f.len(28.0f);
  return saturate(std::max(lowest, std::min(candidate, highest)));
}

std::string pick_rate_text(float pick_rate) {
  // Zero, negative and NaN rates all fail this test and show the placeholder.
  return pick_rate > 0.0f ? one_decimal(pick_rate) + "%" : "暂无";
}

void paint_badge(DisplayList& out, const Frame& f, const OverlayState& state, const BadgeItem& badge) {
  const auto& rec = badge.recommendation;
  const bool four = state.four_card_layout;
  // The text starts right of the mascot, which begins 22 units left of the badge: at scale 1 it
  // ends at 66 - 22 = 44 against 48, or 58 - 22 = 36 against 42 with four cards. Change these
  // numbers together.
  const int32_t tx = f.len(four ? 42.0f : 48.0f);
  const int32_t mascot = f.len(four ? 58.0f : 66.0f);
  const int32_t width = badge_width(f, four, badge.rect.w);
  const int32_t left = badge_left(f, badge.rect, width);
  // The floor of 28 units leaves room for the mascot, which sticks out 22 units above the badge.
  const int32_t top = saturate(std::max<int64_t>(int64_t{badge.y} - f.corner, f.len(28.0f)));
  // The extra 24 units hold the synergy line, which follows the note's band ending at 94.
  const int32_t height = f.len(rec.synergy_item.empty() ? 100.0f : 124.0f);
  const int32_t right = saturate(int64_t{left} + width);
  const int32_t text_right = saturate(int64_t{right} - f.pad);
  const Color accent = grade_color(rec.grade);
  auto at = [&](float n) { return saturate(int64_t{top} + f.len(n)); };

  out.ops.push_back(RoundRect{Box{left, top, right, saturate(int64_t{top} + height)}, f.corner, f.pen, accent,
                              kPanelFill});
  std::string tag = rec.archetype_tag ? " " + *rec.archetype_tag : "";
  text(out, "[" + rec.grade + "] " + rec.name + tag, Box{left + tx, at(8.0f), text_right, at(38.0f)}, f.bold,
       accent);
  // The conditional yields a temporary string, with the title copied into it; binding it to a
  // const reference keeps it alive to the end of the function.
  const std::string& source = rec.source != 0 ? std::string("通用") : state.title;
  text(out, "推荐指数: " + std::to_string(rec.score) + "  选取率: " + pick_rate_text(rec.pick_rate) + " (" + source + ")",
       Box{left + tx, at(40.0f), text_right, at(66.0f)}, f.normal, kBodyText);
  text(out, rec.note, Box{left + f.pad, at(68.0f), text_right, at(94.0f)}, f.normal, kNoteText);
  if (!rec.synergy_item.empty()) {
    text(out, "联动装备: " + rec.synergy_item, Box{left + f.pad, at(94.0f), text_right, at(118.0f)}, f.normal,
         kSynergyText);
  }
  const int32_t offset = f.len(22.0f);
  // Appended last so that it lies over the badge's corner. It is kept at least 2 pixels from the
  // screen's left and top edges.
  out.ops.push_back(Mascot{saturate(std::max<int64_t>(2, int64_t{left} - offset)),
                           saturate(std::max<int64_t>(2, int64_t{top} - offset)), mascot});
}

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

// Places the hero guide by layout: bottom left with four cards, otherwise at the right edge. At
// 1920 x 1080 without a tip the first gives left 16 and top 1080 - 102 - 46 = 932, the second left
// 1920 - 425 - 16 = 1479 and top 259. The corner size is the lower limit where a small screen
// would push the panel off.
void paint_guide(DisplayList& out, const Frame& f, bool four_card_layout, const matcher::HeroBuildInfo& guide) {
  const int32_t width = f.len(425.0f);
  const int32_t height = f.len(guide.enemy_tip.empty() ? 102.0f : 128.0f);
  int32_t left = 0;
  int32_t top = 0;
  if (four_card_layout) {
    left = f.len(16.0f);
    top = std::max(f.height - height - f.len(46.0f), f.corner);
  } else {
    left = std::max(f.width - width - f.len(16.0f), f.corner);
    // The screen height itself is the factor here, not f.s, so the panel stays at 24% of the
    // height even where the scale is limited.
    top = scaled(0.24f, static_cast<float>(f.height));
  }
  const int32_t right = left + width;
  auto at = [&](float n) { return top + f.len(n); };

  out.ops.push_back(RoundRect{Box{left, top, right, top + height}, f.corner, f.pen, kGuideAccent, kPanelFill});
  text(out, guide.champion_name + " · 胜率 " + one_decimal(guide.win_rate) + "% (#" + std::to_string(guide.rank) + "名)",
       Box{left + f.pad, at(8.0f), right - f.pad, at(38.0f)}, f.bold, kGuideAccent);
  text(out, "核心出装: " + (guide.core_build.empty() ? std::string("暂无") : joined(guide.core_build, " → ")),
       Box{left + f.pad, at(40.0f), right - f.pad, at(66.0f)}, f.normal, kBodyText);
  text(out, "推荐技能: " + (guide.spells.empty() ? std::string("闪现 + 雪球") : guide.spells),
       Box{left + f.pad, at(68.0f), right - f.pad, at(94.0f)}, f.normal, kBodyText);
  // The same test chose the height of 128 above; without a tip the box ends at 102 and has no room
  // for this line.
  if (!guide.enemy_tip.empty()) {
    text(out, guide.enemy_tip, Box{left + f.pad, at(96.0f), right - f.pad, at(122.0f)}, f.normal, kEnemyTipText);
  }
}

}  // namespace

// Heights under 918 get 0.85 and those over 2376 get 2.2: 720 gives 0.67, raised to 0.85, while
// 1440 gives 1.33 unchanged.
float scale_for_height(int32_t screen_height) {
  const float ratio = static_cast<float>(std::max(screen_height, 1)) / 1080.0f;
  return std::clamp(ratio, 0.85f, 2.2f);
}

int32_t scaled(float n, float s) { return base::f32_to_i32(base::round_half_away(n * s)); }

DisplayList paint(const OverlayState& state, Size screen) {
  const Frame f = make_frame(screen);
  DisplayList out;
  // Comes before the visibility test, so a hidden state still wipes out the previous picture.
  out.ops.push_back(FillRect{Box{0, 0, f.width, f.height}, kKeyColor});
  if (!state.visible) return out;
  // These tests are independent and draw whatever the state holds; keeping the kinds apart is left
  // to the apply functions. The guide comes last and covers any badge it overlaps.
  if (!state.calib.empty()) paint_calibration(out, f, state.calib);
  if (!state.hero_ranks.empty()) paint_champ_select(out, f, state.hero_ranks);
  for (const auto& badge : state.badges) paint_badge(out, f, state, badge);
  if (state.build) paint_guide(out, f, state.four_card_layout, *state.build);
  return out;
}

}  // namespace overlay
