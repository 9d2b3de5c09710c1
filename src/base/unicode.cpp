/*
 * Decodes, encodes and classifies Unicode text. One strict check, utf8_sequence_at, decides what
 * is well formed for both the lossy copy and the general decoder. Character properties come from
 * binary searches in sorted tables, several of them with shortcuts for ASCII and common
 * ideographs. Lower-casing a UTF-8 string decodes it to scalars first, because the final-sigma
 * rule looks at neighbours in both directions.
 */
#include "base/unicode.h"

#include <algorithm>

#include "base/unicode_tables.h"

namespace base {
namespace {

using unicode_tables::CodeRange;

// Needs ranges sorted by lo and not overlapping: upper_bound finds the first range starting after
// c, so only the one before it can hold c. With ranges 10-20 and 30-40, c = 25 stops at the second
// and fails 25 <= 20 on the first. When c lies below the first range there is no earlier one to
// read.
bool in_ranges(const CodeRange* ranges, std::size_t size, char32_t c) {
  const CodeRange* end = ranges + size;
  const CodeRange* it =
      std::upper_bound(ranges, end, c, [](char32_t value, const CodeRange& r) { return value < r.lo; });
  return it != ranges && c <= (it - 1)->hi;
}

// Characters in this block are answered without a table search: alphabetic, not numeric, and
// without a lower-case mapping.
bool is_cjk_unified(char32_t c) { return c >= 0x4E00 && c <= 0x9FFF; }

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

const unicode_tables::LowerMapping* find_lower(char32_t c) {
  const auto* begin = unicode_tables::kLowerMappings;
  const auto* end = begin + unicode_tables::kLowerMappings_size;
  const auto* it = std::lower_bound(begin, end, c,
                                    [](const unicode_tables::LowerMapping& m, char32_t v) { return m.cp < v; });
  return it != end && it->cp == c ? it : nullptr;
}

// Skips case-ignorable characters from `from` in steps of `step` and reports
// whether the first other character is cased.
bool case_ignorable_then_cased(std::u32string_view text, std::ptrdiff_t from, std::ptrdiff_t step) {
  // The index is signed so that a backward walk can end at -1; a sigma at index 0 starts there and
  // finds nothing cased.
  for (std::ptrdiff_t i = from; i >= 0 && i < static_cast<std::ptrdiff_t>(text.size()); i += step) {
    if (!is_case_ignorable(text[i])) return is_cased(text[i]);
  }
  return false;
}

constexpr char32_t kCapitalSigma = 0x03A3;

}  // namespace

int utf8_sequence_at(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  int length;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // no overlong forms
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    // Continuation bytes, C0 and C1 (which could only start overlong forms) and F5 upward cannot
    // lead a sequence, so each counts as one bad byte.
    return -1;
  }
  // Returning -k counts the bytes that fitted so far. E4 B8 41 gives -2, leaving 41 to be read as
  // a character of its own; E0 80 gives -1, because E0 needs a second byte of at least A0.
  for (int k = 1; k < length; ++k) {
    if (pos + k >= text.size()) return -k;
    const unsigned char next = byte(k);
    const bool fits = k == 1 ? (next >= low && next <= high) : is_continuation(next);
    if (!fits) return -k;
  }
  return length;
}

std::size_t utf8_sequence_length(std::string_view text, std::size_t pos) {
  const int length = utf8_sequence_at(text, pos);
  return length > 0 ? static_cast<std::size_t>(length) : 0;
}

std::string utf8_lossy(std::string_view bytes) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const int length = utf8_sequence_at(bytes, i);
    if (length > 0) {
      out.append(bytes.substr(i, static_cast<std::size_t>(length)));
      i += static_cast<std::size_t>(length);
    } else {
      out.append(kReplacement);
      i += static_cast<std::size_t>(-length);
    }
  }
  return out;
}

char32_t next_scalar_general(std::string_view text, std::size_t& pos) {
  const std::size_t length = utf8_sequence_length(text, pos);
  if (length == 0) {
    // One byte is skipped here, not the whole ill-formed prefix as in utf8_lossy: a text ending in
    // E4 B8 yields two replacement characters here but one there.
    ++pos;
    return kReplacementChar;
  }
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  // Indexed by sequence length, this strips the length marker from the lead byte. E4 BD A0 leaves
  // 4, 3D and 20, which shift together into U+4F60.
  static constexpr unsigned char kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t c = byte(0) & kLeadMask[length];
  for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (byte(i) & 0x3F);
  pos += length;
  return c;
}

bool is_valid_utf8(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t start = pos;
    char32_t c = next_scalar(text, pos);
    // A genuine U+FFFD takes three bytes; a replacement for a bad byte takes one.
    if (c == kReplacementChar && pos - start != 3) return false;
  }
  return true;
}

std::u32string utf8_decode(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) out.push_back(next_scalar(text, pos));
  return out;
}

void utf8_append(std::string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacementChar;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string utf8_encode(std::u32string_view text) {
  std::string out;
  // Three bytes cover every scalar up to U+FFFF; text with many four-byte characters may make the
  // string grow again.
  out.reserve(text.size() * 3);
  for (char32_t c : text) utf8_append(out, c);
  return out;
}

std::size_t count_scalars(std::string_view text) {
  std::size_t count = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    next_scalar(text, pos);
    ++count;
  }
  return count;
}

bool is_white_space(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  return in_ranges(unicode_tables::kWhiteSpace, unicode_tables::kWhiteSpace_size, c);
}

bool is_alphabetic(char32_t c) {
  // Setting bit 0x20 folds A-Z onto a-z, while the neighbours stay outside: '@' becomes 0x60, just
  // below 'a', and '[' becomes 0x7B, just above 'z'.
  if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
  if (is_cjk_unified(c)) return true;
  return in_ranges(unicode_tables::kAlphabetic, unicode_tables::kAlphabetic_size, c);
}

bool is_numeric(char32_t c) {
  if (c < 0x80) return c >= '0' && c <= '9';
  if (is_cjk_unified(c)) return false;
  return in_ranges(unicode_tables::kNumeric, unicode_tables::kNumeric_size, c);
}

bool is_alphanumeric(char32_t c) { return is_alphabetic(c) || is_numeric(c); }

bool is_cased(char32_t c) {
  if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
  return in_ranges(unicode_tables::kCased, unicode_tables::kCased_size, c);
}

bool is_case_ignorable(char32_t c) {
  return in_ranges(unicode_tables::kCaseIgnorable, unicode_tables::kCaseIgnorable_size, c);
}

std::u32string to_lower(std::u32string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c < 0x80) {
      out.push_back(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
      continue;
    }
    if (c == kCapitalSigma) {
      auto at = static_cast<std::ptrdiff_t>(i);
      // Final means that a cased letter comes before and none after, with case-ignorable
      // characters skipped both ways. Both tests read the source text, not the output, and a sigma
      // standing alone takes the ordinary form.
      bool word_final = case_ignorable_then_cased(text, at - 1, -1) && !case_ignorable_then_cased(text, at + 1, 1);
      out.push_back(word_final ? 0x03C2 : 0x03C3);
      continue;
    }
    const auto* mapping = is_cjk_unified(c) ? nullptr : find_lower(c);
    if (!mapping) {
      out.push_back(c);
      continue;
    }
    for (char32_t m : mapping->lower) {
      // A zero marks the end of a mapping shorter than three characters; without this stop, NULs
      // would enter the text.
      if (m == 0) break;
      out.push_back(m);
    }
  }
  return out;
}

std::string to_lower(std::string_view text) { return utf8_encode(to_lower(utf8_decode(text))); }

std::string_view trim_white_space(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t next = start;
    if (!is_white_space(next_scalar(text, next))) break;
    start = next;
  }
  std::size_t end = text.size();
  while (end > start) {
    // Steps back over continuation bytes to a possible lead byte, never past start, then decodes
    // forward from there.
    std::size_t lead = end - 1;
    while (lead > start && is_continuation(static_cast<unsigned char>(text[lead]))) --lead;
    std::size_t next = lead;
    char32_t c = next_scalar(text, next);
    // If decoding does not finish exactly at end, the tail is malformed and is kept. For 'a'
    // followed by a stray 80, the decode from 'a' stops one byte short, so trimming ends.
    if (next != end || !is_white_space(c)) break;
    end = lead;
  }
  // The result is a view into the caller's bytes, which must outlive it.
  return text.substr(start, end - start);
}

}  // namespace base
