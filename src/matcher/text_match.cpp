/*
 * Finds the augment that best fits a piece of recognised text, by title or by description. Title
 * matching normalises both sides, then scores equality, containment or a mix of edit distance and
 * shared characters, and keeps the best score that reaches the caller's threshold. Description
 * matching reduces both sides to CJK ideographs, compares their sets of neighbouring pairs, and
 * gives no answer when an augment of another name fits as well. Both scan the whole augments map
 * and pass working buffers to the helpers, so that memory is reused between candidates.
 */
#include "matcher/text_match.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>

#include "base/unicode.h"
#include "matcher/database.h"

namespace matcher {
namespace {

// Ideographs in the extension blocks lie outside this range, so the ideograph-only filter drops
// them.
bool is_cjk_unified(char32_t c) { return c >= 0x4E00 && c <= 0x9FFF; }

// Lower-cases in place; texts holding only ASCII and CJK ideographs (the
// common case) skip the general conversion.
void lower_in_place(std::u32string& text) {
  bool simple = std::all_of(text.begin(), text.end(), [](char32_t c) { return c < 0x80 || is_cjk_unified(c); });
  if (!simple) {
    text = base::to_lower(text);
    return;
  }
  for (char32_t& c : text) {
    if (c >= 'A' && c <= 'Z') c += 0x20;
  }
}

bool is_ascii_alphanumeric(char32_t c) {
  // Setting bit 0x20 maps A-Z onto a-z, so one range test covers both cases. The neighbours stay
  // outside: '@' becomes 0x60, just below 'a', and '[' becomes 0x7B, just above 'z'.
  return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}

// Keeps letters and digits and drops spaces and punctuation, then lower-cases, so titles that
// differ only in those compare equal.
void normalize_into(std::string_view text, std::u32string& out) {
  // One slot per byte lets the loop write by index without growing the string; the second resize
  // cuts it to what was kept.
  out.resize(text.size());  // never fewer bytes than scalars
  std::size_t kept_count = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = base::next_scalar(text, pos);
    const bool kept = c < 0x80 ? is_ascii_alphanumeric(c) : is_cjk_unified(c) || base::is_alphanumeric(c);
    if (kept) out[kept_count++] = c;
  }
  out.resize(kept_count);
  lower_in_place(out);
}

void cjk_only_into(std::string_view text, std::u32string& out) {
  out.clear();
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = base::next_scalar(text, pos);
    if (is_cjk_unified(c)) out.push_back(c);
  }
}

// Edit distance using two rows. Before each pass of the outer loop, prev[j] is the distance from
// the first i characters of a to the first j of b. Both buffers are overwritten, so their old
// contents do not matter.
std::size_t levenshtein(std::u32string_view a, std::u32string_view b, std::vector<uint32_t>& prev,
                        std::vector<uint32_t>& cur) {
  prev.resize(b.size() + 1);
  cur.resize(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) prev[j] = static_cast<uint32_t>(j);
  for (std::size_t i = 0; i < a.size(); ++i) {
    cur[0] = static_cast<uint32_t>(i + 1);
    for (std::size_t j = 0; j < b.size(); ++j) {
      uint32_t substitute = prev[j] + (a[i] == b[j] ? 0 : 1);
      cur[j + 1] = std::min({prev[j + 1] + 1, cur[j] + 1, substitute});
    }
    // The finished row becomes prev, which is why the answer is read from prev. With an empty a,
    // the starting row already holds it.
    std::swap(prev, cur);
  }
  return prev[b.size()];
}

// With distance 1, 3 shared characters and both lengths 4, this gives 0.65 * 0.75 + 0.35 * 0.75 =
// 0.75. Both longer and lc must be above zero.
float edit_overlap_score(float d, float k, float longer, float lc) {
  const float w = 0.65f * (1.0f - d / longer) + 0.35f * (k / lc);
  return std::clamp(w, 0.0f, 1.0f);
}

// The candidate's score, or -1 when that score cannot be above `floor`: the
// edit distance is at least the length difference, and every f32 step of the
// score is monotonic, so that bound is exact and the distance is worked out
// only for candidates that may matter.
float score_candidate(std::u32string_view q, std::u32string_view c, std::vector<uint32_t>& prev,
                      std::vector<uint32_t>& cur, float floor = -1.0f) {
  // Besides the exact match, this settles two empty texts, and the containment test settles one
  // empty side, so the divisions below never see zero.
  if (q == c) return 1.0f;
  const float lq = static_cast<float>(q.size());
  const float lc = static_cast<float>(c.size());
  const float longer = std::max(lq, lc);
  const float shorter = std::min(lq, lc);
  if (q.find(c) != std::u32string_view::npos || c.find(q) != std::u32string_view::npos) {
    // Containment scores from 0.8 upwards by length ratio: 2 characters inside 4 give 0.9. This is
    // returned even when it is not above floor.
    return 0.8f + 0.2f * (shorter / longer);
  }
  std::size_t overlap = 0;
  // Counts the candidate's characters, repeats included, so the score can change if query and
  // candidate are swapped.
  for (char32_t ch : c) {
    if (q.find(ch) != std::u32string_view::npos) ++overlap;
  }
  const float k = static_cast<float>(overlap);
  // For lengths 2 and 6 with nothing shared, the distance is at least 4, so the score is at most
  // about 0.22 and a floor of 0.6 skips the edit distance.
  const float upper = edit_overlap_score(longer - shorter, k, longer, lc);
  if (upper <= floor) return -1.0f;
  const float d = static_cast<float>(levenshtein(q, c, prev, cur));
  return edit_overlap_score(d, k, longer, lc);
}


// Packs each neighbouring pair into one integer and keeps it once, so the list's size is the
// number of distinct pairs. Text shorter than two characters gives none.
void bigrams_into(std::u32string_view text, std::vector<uint64_t>& out) {
  out.clear();
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    uint64_t pair = (static_cast<uint64_t>(text[i]) << 32) | text[i + 1];
    if (std::find(out.begin(), out.end(), pair) == out.end()) out.push_back(pair);
  }
}

constexpr std::size_t kMinPairs = 3;
// Exactly three shared pairs must reach this Dice value; four or more need only the lower one
// below.
constexpr float kDiceGateThreeShared = 0.70f;
constexpr float kDiceGateMoreShared = 0.32f;
// The two weights add up to 1, so the combined score stays between 0 and 1.
constexpr float kDiceWeight = 0.72f;
constexpr float kCoverWeight = 0.28f;
constexpr float kDescAccept = 0.45f;
constexpr float kDescTieBand = 0.0001f;

}  // namespace

std::u32string normalize_text_u32(std::string_view text) {
  std::u32string out;
  normalize_into(text, out);
  return out;
}

std::string normalize_text(std::string_view text) { return base::utf8_encode(normalize_text_u32(text)); }

std::u32string normalize_cjk_only_u32(std::string_view text) {
  std::u32string out;
  cjk_only_into(text, out);
  return out;
}

std::string normalize_cjk_only(std::string_view text) { return base::utf8_encode(normalize_cjk_only_u32(text)); }

std::vector<Bigram> cjk_bigrams(std::u32string_view text) {
  std::vector<Bigram> out;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    Bigram pair{text[i], text[i + 1]};
    if (std::find(out.begin(), out.end(), pair) == out.end()) out.push_back(pair);
  }
  return out;
}

std::vector<Bigram> cjk_bigrams(std::string_view text) { return cjk_bigrams(base::utf8_decode(text)); }

// Scores the texts as given, without normalising them. The default floor is below every possible
// score, so the full score is always worked out.
float title_candidate_score(std::u32string_view query, std::u32string_view candidate) {
  std::vector<uint32_t> prev, cur;
  return score_candidate(query, candidate, prev, cur);
}

// Three shared pairs out of 4 and 4 give a Dice value of 0.75 and pass; out of 5 and 5 they give
// 0.6 and fail the gate.
std::optional<float> desc_pair_score(std::size_t shared, std::size_t query_pairs, std::size_t desc_pairs) {
  if (shared < kMinPairs || query_pairs == 0 || desc_pairs == 0) return std::nullopt;
  const float f = static_cast<float>(shared);
  const float dice = 2.0f * f / static_cast<float>(query_pairs + desc_pairs);
  const float gate = shared == kMinPairs ? kDiceGateThreeShared : kDiceGateMoreShared;
  if (!(dice >= gate)) return std::nullopt;
  // Coverage of the smaller set lets a partial reading count: 4 shared of 4 and 20 has Dice 0.33
  // but coverage 1, scoring 0.52. With 12 and 12 the same Dice value scores only 0.33 and is
  // refused below.
  const float cover = f / static_cast<float>(std::min(query_pairs, desc_pairs));
  const float score = kDiceWeight * dice + kCoverWeight * cover;
  if (!(score >= kDescAccept)) return std::nullopt;
  return score;
}

// The set keeps each character once, in code point order. Names are not normalised here, so
// punctuation and both letter cases stay in.
std::string title_characters(const AugmentDatabase& db) {
  std::set<char32_t> characters;
  const auto add = [&](std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
      const char32_t c = base::next_scalar(text, pos);
      if (!base::is_white_space(c)) characters.insert(c);
    }
  };
  for (const auto& [id, meta] : db.augments) {
    add(meta.name);
    for (const auto& alias : meta.aliases) add(alias);
  }
  std::string out;
  for (const char32_t c : characters) base::utf8_append(out, c);
  return out;
}

std::optional<MatchedAugment> AugmentDatabase::match_ocr_text(std::string_view text, float threshold) const {
  const std::u32string q = normalize_text_u32(text);
  // A single remaining character would be contained in many titles and score at least 0.8 against
  // each.
  if (q.size() < 2) return std::nullopt;
  std::u32string candidate;
  std::vector<uint32_t> prev, cur;
  const std::pair<const std::string, AugmentMeta>* best = nullptr;
  float best_score = 0.0f;
  const auto score_text = [&](std::string_view source, float& v) {
    normalize_into(source, candidate);
    if (candidate.empty()) return;
    // A score not above this changes nothing: it is not above the augment's
    // own so far, or not above the best augment's, or below the threshold.
    const float needed =
        std::max(v, best ? best_score : std::nextafter(threshold, -std::numeric_limits<float>::infinity()));
    // Until a best exists, needed sits just below the threshold, so a score equal to the threshold
    // is still worked out. A skipped candidate returns -1, which max ignores because v starts at
    // 0.
    v = std::max(v, score_candidate(q, candidate, prev, cur, needed));
  };
  for (const auto& entry : augments) {
    float v = 0.0f;
    score_text(entry.second.name, v);
    for (const auto& alias : entry.second.aliases) score_text(alias, v);
    // The threshold is tested again because containment scores ignore the floor. The strict
    // comparison keeps the earlier augment in map order on a tie.
    if (v >= threshold && (!best || v > best_score)) {
      best = &entry;
      best_score = v;
    }
  }
  if (!best) return std::nullopt;
  return MatchedAugment{best->first, best->second.name, best->second.tier, best_score};
}

std::optional<MatchedAugment> AugmentDatabase::match_desc_text(std::string_view text) const {
  std::u32string filtered;
  cjk_only_into(text, filtered);
  std::vector<uint64_t> query;
  bigrams_into(filtered, query);
  if (query.size() <= 2) return std::nullopt;
  struct Scored {
    const std::pair<const std::string, AugmentMeta>* entry;
    float score;
    std::size_t gap;  // difference of the pair counts
  };
  // Every augment past the gates: few, as the gates turn most away.
  std::vector<Scored> scored;
  std::vector<uint64_t> desc;
  const Scored* best = nullptr;
  for (const auto& entry : augments) {
    if (entry.second.desc.empty()) continue;
    cjk_only_into(entry.second.desc, filtered);
    bigrams_into(filtered, desc);
    if (desc.size() < kMinPairs) continue;
    std::size_t shared = 0;
    // Both lists hold distinct pairs, so shared cannot exceed the size of either.
    for (uint64_t pair : query) {
      if (std::find(desc.begin(), desc.end(), pair) != desc.end()) ++shared;
    }
    const auto score = desc_pair_score(shared, query.size(), desc.size());
    if (!score) continue;
    // The sizes are unsigned, so the smaller is taken from the larger to avoid wrapping.
    const std::size_t gap = desc.size() > query.size() ? desc.size() - query.size() : query.size() - desc.size();
    scored.push_back({&entry, *score, gap});
  }
  // Pointers into scored are taken only now that it is full, as a later push_back could move its
  // elements.
  for (const Scored& s : scored) {
    // Within the tie band the closer pair count wins: against a best of 0.6 with gap 5, a score of
    // 0.60005 replaces it with gap 2 but not with gap 7.
    const bool replaces = !best || s.score > best->score + kDescTieBand ||
                          (std::abs(s.score - best->score) <= kDescTieBand && s.gap < best->gap);
    if (replaces) best = &s;
  }
  if (!best) return std::nullopt;
  // Descriptions that differ only in their numbers, or that the reading
  // covers equally, cannot tell two augments apart: an augment of another
  // name as close as the best (within the tie band, no further in size)
  // makes the reading say nothing.
  const std::string& name = best->entry->second.name;
  for (const Scored& s : scored) {
    // Entries that share the best's name are no conflict, which also excludes the best itself.
    // Another name with an equal score and gap gives no match, while one with a larger gap leaves
    // the best standing.
    if (s.entry->second.name != name && std::abs(s.score - best->score) <= kDescTieBand && s.gap <= best->gap) {
      return std::nullopt;
    }
  }
  return MatchedAugment{best->entry->first, name, best->entry->second.tier, best->score};
}

}  // namespace matcher
