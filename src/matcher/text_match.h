#pragma once
// Text filters and the scores behind title and description matching. The
// matchers themselves are AugmentDatabase::match_ocr_text / match_desc_text.
// Every length and position is counted in Unicode scalar values.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace matcher {

class AugmentDatabase;

// Keeps alphanumeric characters (Alphabetic, or category Nd/Nl/No) and the
// ideographs U+4E00..U+9FFF, then lower-cases the kept text as a whole.
std::string normalize_text(std::string_view text);
std::u32string normalize_text_u32(std::string_view text);

// Keeps only the ideographs U+4E00..U+9FFF.
std::string normalize_cjk_only(std::string_view text);
std::u32string normalize_cjk_only_u32(std::string_view text);

using Bigram = std::pair<char32_t, char32_t>;

// Distinct neighbouring pairs in order of first appearance; no filtering.
std::vector<Bigram> cjk_bigrams(std::string_view text);
std::vector<Bigram> cjk_bigrams(std::u32string_view text);

// Score of one normalised title candidate against the normalised query:
// 1.0 when equal, 0.8..1.0 when one contains the other, otherwise a blend of
// edit distance and character overlap, clamped to 0..1.
float title_candidate_score(std::u32string_view query, std::u32string_view candidate);

// Description score from the shared pair count and both pair counts, or
// nothing when one of the gates rejects it.
std::optional<float> desc_pair_score(std::size_t shared, std::size_t query_pairs, std::size_t desc_pairs);

// Every character the augments' names and aliases hold, each once in code
// point order, white space left out: the alphabet card titles are drawn in.
std::string title_characters(const AugmentDatabase& db);

}  // namespace matcher
