// The title search skips the edit distance of candidates that cannot win; its
// answers must stay those of scoring every name and alias in full.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/unicode.h"
#include "matcher/database.h"
#include "matcher/text_match.h"

namespace matcher {
namespace {

// Each augment name in the shipped data is turned into twelve damaged titles, and each title is
// looked up at four thresholds. The lookup runs once through the database's own search and once
// through a plain loop over names and aliases. Both use the same scoring function, so a difference
// points at the search's shortcuts or tie handling, not at the score itself.
const std::string kDataDir = std::string(VORLINK_SOURCE_DIR) + "/data/";

std::optional<MatchedAugment> match_by_scoring_everything(const AugmentDatabase& db, std::string_view text,
                                                          float threshold) {
  const std::u32string q = normalize_text_u32(text);
  if (q.size() < 2) return std::nullopt;
  std::optional<MatchedAugment> best;
  for (const auto& [key, meta] : db.augments) {
    // Starting at zero means an augment whose texts all normalize to nothing still scores 0 and
    // can match at threshold 0.
    float v = 0.0f;
    std::vector<std::string> texts{meta.name};
    texts.insert(texts.end(), meta.aliases.begin(), meta.aliases.end());
    for (const auto& t : texts) {
      const std::u32string c = normalize_text_u32(t);
      if (!c.empty()) v = std::max(v, title_candidate_score(q, c));
    }
    // The threshold is inclusive, but a later augment must score strictly higher, so equal scores
    // keep the first in map order.
    if (v >= threshold && (!best || v > best->score)) best = MatchedAugment{key, meta.name, meta.tier, v};
  }
  return best;
}

// Noisy titles made from the names themselves: characters dropped, swapped
// for another name's, doubled, with Latin noise and spaces, and mixtures of
// two names.
std::vector<std::string> noisy_titles(const AugmentDatabase& db) {
  std::vector<std::u32string> names;
  for (const auto& [key, meta] : db.augments) names.push_back(base::utf8_decode(meta.name));
  uint32_t state = 12345;
  // The fixed seed repeats the same draws; the low eight bits are dropped because they cycle
  // quickly in such a generator. The bound must not be zero, so names must not be empty.
  const auto next = [&](std::size_t bound) {
    state = state * 1103515245u + 12345u;
    return static_cast<std::size_t>((state >> 8) % bound);
  };
  std::vector<std::string> out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::u32string& name = names[i];
    const std::u32string& other = names[(i * 7 + 3) % names.size()];
    for (int round = 0; round < 12; ++round) {
      std::u32string t = name;
      switch (round % 6) {
        case 0: if (t.size() > 1) t.erase(next(t.size()), 1); break;
        case 1: t[next(t.size())] = other[next(other.size())]; break;
        case 2: t.insert(next(t.size() + 1), 1, t[next(t.size())]); break;
        case 3: t = U"l " + t + U" 1x"; break;
        // The first half is rounded up: "abcde" with "wxyz" gives "abcyz".
        case 4: t = t.substr(0, (t.size() + 1) / 2) + other.substr(other.size() / 2); break;
        case 5: t = other + t.substr(next(t.size())); break;
      }
      out.push_back(base::utf8_encode(t));
    }
  }
  return out;
}

TEST(TitleMatchExactness, AgreesWithScoringEveryCandidateInFull) {
  auto db = AugmentDatabase::load(kDataDir + "augments.json", kDataDir + "stats.json");
  ASSERT_TRUE(db) << db.error();
  const auto titles = noisy_titles(*db);
  for (float threshold : {0.0f, 0.45f, 0.62f, 0.8f}) {
    for (const auto& title : titles) {
      SCOPED_TRACE(title + " @ " + std::to_string(threshold));
      const auto fast = db->match_ocr_text(title, threshold);
      const auto full = match_by_scoring_everything(*db, title, threshold);
      // This must stop the test on a mismatch, since both results are dereferenced below after
      // only one is checked.
      ASSERT_EQ(fast.has_value(), full.has_value());
      if (!fast) continue;
      EXPECT_EQ(fast->id, full->id);
      EXPECT_EQ(fast->score, full->score);  // bit for bit
    }
  }
}

}  // namespace
}  // namespace matcher
