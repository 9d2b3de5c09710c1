#pragma once
// The augment titles of the program's sample data set, the four-card layout
// of a 1080p screen and the small differences between drawn cards: shared by
// the card tests and the OCR benchmark.

#include <string>
#include <vector>

#include "base/result.h"
#include "config/config.h"
#include "matcher/database.h"
#include "ocr/card_render.h"

namespace test_cards {

// data/augments.json and data/stats.json under the given source root.
inline base::Result<matcher::AugmentDatabase> load_sample_database(const std::string& source_root) {
  return matcher::AugmentDatabase::load(source_root + "/data/augments.json",
                                        source_root + "/data/stats.json");
}

inline std::vector<std::string> titles_of(const matcher::AugmentDatabase& db) {
  std::vector<std::string> titles;
  for (const auto& [id, meta] : db.augments) titles.push_back(meta.name);
  return titles;
}

// The four-card layout on a 1920 x 1080 screen (the default card regions).
inline const config::ScreenRect kCardRects[4] = {
    {221, 423, 298, 48}, {614, 423, 298, 48}, {1008, 423, 298, 48}, {1401, 423, 298, 48}};

// Cards differ a little, as the game's do: text size, colour, position.
inline CardStyle style_for(size_t index) {
  CardStyle style;
  style.text_px = 19.0 + static_cast<double>(index % 3) * 2.5;
  if (index % 4 == 1) style.text_rgb[0] = style.text_rgb[1] = style.text_rgb[2] = 1.0;
  if (index % 5 == 2) style.card_rgb[2] = 0.25;
  style.x_shift = static_cast<double>(index % 7) * 3.0 - 9.0;
  return style;
}

}  // namespace test_cards
