#pragma once
// Records handed from the knowledge base to badge building, the overlay and the
// champion-select lists.

#include <cstdint>
#include <optional>
#include <string>

namespace matcher {

// One recognised card: produced by title or description matching.
struct MatchedAugment {
  std::string id;    // key in the augments map, as stored (decimal digits)
  std::string name;  // stored name, not normalised
  std::string tier;  // stored tier
  float score = 0.0f;

  bool operator==(const MatchedAugment&) const = default;
};

// What an augment badge says.
struct Recommendation {
  std::string name;
  std::string grade;
  std::string note;
  std::string synergy_item;
  float pick_rate = 0.0f;
  uint32_t score = 0;
  uint8_t source = 0;  // 0 = the hero's own statistics, 1 = global fallback or no data
  std::optional<std::string> archetype_tag;

  bool operator==(const Recommendation&) const = default;
};

// A short champion row.
struct HeroRankItem {
  std::string title;  // key in the champions map
  std::string name;   // alias_en, or the title when that is empty
  float win_rate = 0.0f;
  uint32_t rank = 0;
  bool is_current = false;

  bool operator==(const HeroRankItem&) const = default;
};

}  // namespace matcher
