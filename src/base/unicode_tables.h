#pragma once
// Generated Unicode tables (unicode_tables.cpp); read only through unicode.h.

#include <cstddef>

namespace base::unicode_tables {

struct CodeRange {
  char32_t lo;
  char32_t hi;  // inclusive
};

// Full lower-case mapping of one code point; unused slots are 0.
struct LowerMapping {
  char32_t cp;
  char32_t lower[3];
};

extern const CodeRange kWhiteSpace[];
extern const std::size_t kWhiteSpace_size;
extern const CodeRange kAlphabetic[];
extern const std::size_t kAlphabetic_size;
extern const CodeRange kNumeric[];  // general categories Nd, Nl, No
extern const std::size_t kNumeric_size;
extern const CodeRange kCased[];
extern const std::size_t kCased_size;
extern const CodeRange kCaseIgnorable[];
extern const std::size_t kCaseIgnorable_size;
extern const LowerMapping kLowerMappings[];  // sorted by cp
extern const std::size_t kLowerMappings_size;

}  // namespace base::unicode_tables
