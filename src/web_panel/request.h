#pragma once
// Reading the one request of a panel connection: its target, the few headers
// the origin checks look at, and the query-parameter conventions of the routes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace web_panel {

// The most a request head (request line, header lines and the blank line
// ending them) may take.
inline constexpr size_t kMaxHeadSize = 16 * 1024;

// Finds the end of a request head in bytes that arrive piece by piece: the
// first empty line after the request line (lines end with a line feed, a
// carriage return before it is dropped). Each call looks only at the bytes
// added since the last one.
class HeadScanner {
 public:
  // `received` is everything received so far (earlier calls saw a prefix of
  // it); gives the head's length, blank line included, once it has ended.
  std::optional<size_t> scan(std::string_view received);

 private:
  size_t scanned_ = 0;
  size_t line_start_ = 0;
  bool request_line_ = true;
};

// False for a complete head (as the scanner found it) whose lines readers
// could split differently: a carriage return not directly before a line
// feed, a header line that continues the one before it (it begins with a
// blank or a tab), or a control character in a header line (C0 but a tab,
// DEL, or C1 written in UTF-8). Browsers send none of these.
bool head_is_well_formed(std::string_view head);

// Bytes as UTF-8 text, each ill-formed sequence replaced by one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// The second whitespace-separated piece of the first line; "/" when the line
// has fewer than two pieces.
std::string request_target(std::string_view request_text);

// Values of every header line named `name` (ASCII case-insensitive), trimmed;
// only the header block that arrived with the request is seen.
std::vector<std::string> header_values(std::string_view request_text, std::string_view name);

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

// "%XX" gives its byte, "+" a space; any other "%" stays as it is.
std::string percent_decode(std::string_view value);

// The parameter text up to the first "&".
std::string_view first_value(std::string_view params);
// The value of the last "name=" piece among the "&"-separated pieces, or nothing.
std::optional<std::string_view> named_value(std::string_view params, std::string_view name);

// Optional sign and decimal digits, whole; anything else or out of range gives 0.
int32_t parse_i32_or_zero(std::string_view text);
int64_t parse_i64_or_zero(std::string_view text);
// As above, but nothing instead of 0 for text that is not a number.
std::optional<int32_t> parse_i32(std::string_view text);

}  // namespace web_panel
