#pragma once
// UTF-8 and the few Unicode properties the program needs, from tables
// generated once from ICU (tools/gen_unicode_tables.sh). Characters are
// Unicode scalar values (char32_t); texts are UTF-8 in std::string.

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// True when the bytes are well-formed UTF-8 (no surrogates, no overlongs).
bool is_valid_utf8(std::string_view text);

// Length of the well-formed UTF-8 sequence at text[pos] (1 to 4) or, as a
// negative number, the length of its longest ill-formed prefix (at least one
// byte: the bytes that one U+FFFD stands for). pos < text.size().
int utf8_sequence_at(std::string_view text, std::size_t pos);

// Length of the well-formed UTF-8 sequence at text[pos] (1 to 4), 0 when
// the bytes there are not one. pos < text.size().
std::size_t utf8_sequence_length(std::string_view text, std::size_t pos);

// The bytes as UTF-8, each longest ill-formed prefix replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Decodes the scalar value at text[pos] and advances pos past it. An invalid
// or truncated sequence yields U+FFFD and skips one byte. pos < text.size().
char32_t next_scalar_general(std::string_view text, std::size_t& pos);
// The same, with ASCII and three-byte sequences (every CJK ideograph)
// decoded in line.
inline char32_t next_scalar(std::string_view text, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  if ((lead & 0xF0) == 0xE0 && pos + 2 < text.size()) {
    const auto second = static_cast<unsigned char>(text[pos + 1]);
    const auto third = static_cast<unsigned char>(text[pos + 2]);
    if ((second & 0xC0) == 0x80 && (third & 0xC0) == 0x80) {
      const char32_t c = (char32_t(lead & 0x0F) << 12) | (char32_t(second & 0x3F) << 6) | char32_t(third & 0x3F);
      if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) {
        pos += 3;
        return c;
      }
    }
  }
  return next_scalar_general(text, pos);
}

std::u32string utf8_decode(std::string_view text);
// Surrogates and values above U+10FFFF are written as U+FFFD.
void utf8_append(std::string& out, char32_t c);
std::string utf8_encode(std::u32string_view text);

// Number of scalar values (an invalid byte counts as one).
std::size_t count_scalars(std::string_view text);

bool is_white_space(char32_t c);     // White_Space
bool is_alphabetic(char32_t c);      // Alphabetic
bool is_numeric(char32_t c);         // general category Nd, Nl or No
bool is_alphanumeric(char32_t c);    // Alphabetic or numeric
bool is_cased(char32_t c);           // Cased
bool is_case_ignorable(char32_t c);  // Case_Ignorable

// Default full lower-case conversion: multi-character mappings (U+0130 gives
// "i\u0307") and capital sigma as final sigma at the end of a word.
std::u32string to_lower(std::u32string_view text);
std::string to_lower(std::string_view text);

// Drops White_Space characters from both ends.
std::string_view trim_white_space(std::string_view text);

}  // namespace base
