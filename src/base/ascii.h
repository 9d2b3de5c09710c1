#pragma once
// ASCII-only text helpers for protocol text (header names, host names, hex
// escapes), where the bytes compared are never more than ASCII letters.

#include <string>
#include <string_view>

namespace base {

// 0-15 for '0'-'9', 'a'-'f' and 'A'-'F'; -1 for any other byte.
constexpr int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// Only 'A'-'Z' change; every other byte stays as it is.
std::string ascii_lower(std::string_view text);

// Equal once 'A'-'Z' are taken as 'a'-'z'.
bool ascii_iequals(std::string_view a, std::string_view b);

}  // namespace base
