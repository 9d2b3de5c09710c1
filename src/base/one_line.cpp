/*
 * Returns printable ASCII unchanged after one quick scan; other text is walked sequence by
 * sequence, so bad bytes and line-breaking characters are replaced where they stand.
 */
#include "base/one_line.h"

#include "base/unicode.h"

namespace base {

namespace {

bool breaks_a_line(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

bool is_plain_ascii(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F) return false;
  }
  return true;
}

}  // namespace

std::string one_line(std::string_view text) {
  if (is_plain_ascii(text)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    const int length = utf8_sequence_at(text, pos);
    if (length < 0) {
      utf8_append(out, kReplacementChar);
      pos += static_cast<size_t>(-length);
      continue;
    }
    // next_scalar advances this copy, so pos still marks where the sequence starts when its
    // original bytes are appended.
    size_t next = pos;
    const char32_t c = next_scalar(text, next);
    if (breaks_a_line(c)) {
      out += ' ';
    } else {
      out.append(text.substr(pos, static_cast<size_t>(length)));
    }
    pos += static_cast<size_t>(length);
  }
  return out;
}

}  // namespace base
