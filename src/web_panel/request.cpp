/*
 * Turns the raw bytes of a request into the values the server decides on. HeadScanner finds where
 * the head ends while bytes still arrive, head_is_well_formed then judges the complete head, and
 * request_target and header_values pick values out of it. All of them end a line at a line feed
 * and drop one carriage return before it. The parameter helpers return views into the text they
 * are given, so that text must outlive the views; percent_decode returns a string of its own.
 */
#include "web_panel/request.h"

#include <charconv>
#include <limits>

#include "base/ascii.h"
#include "base/unicode.h"

namespace web_panel {

namespace {

std::string_view first_line(std::string_view text) {
  const size_t feed = text.find('\n');
  std::string_view line = feed == std::string_view::npos ? text : text.substr(0, feed);
  if (feed != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// from_chars takes a leading minus but no plus, so the plus is removed by hand, and a second sign
// is refused because "+-5" would otherwise read as -5. "+7" gives 7; "12a" stops before the end
// and "2147483648" overflows int32_t, so both give nothing.
template <class Int>
std::optional<Int> parse_whole(std::string_view text) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  Int value{};
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace

// For "GET / HTTP/1.1\r\n\r\n" the line feed at 15 ends the request line and sets line_start_ to
// 16; the one at 17 leaves a length of 1, then 0 without the carriage return, and the result is
// 18. The position is kept between calls, so a scanner serves one head only.
std::optional<size_t> HeadScanner::scan(std::string_view received) {
  for (; scanned_ < received.size(); ++scanned_) {
    if (received[scanned_] != '\n') continue;
    size_t length = scanned_ - line_start_;
    if (length > 0 && received[scanned_ - 1] == '\r') --length;
    // An empty first line counts as the request line and does not end the head.
    if (length == 0 && !request_line_) return ++scanned_;
    request_line_ = false;
    line_start_ = scanned_ + 1;
  }
  return std::nullopt;
}

bool head_is_well_formed(std::string_view head) {
  bool request_line = true;
  while (!head.empty()) {
    const size_t feed = head.find('\n');
    std::string_view line = head.substr(0, feed);
    head.remove_prefix(feed == std::string_view::npos ? head.size() : feed + 1);
    if (feed != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The carriage return of a proper line ending is already gone, so one still found here stands
    // alone; the request line is checked for this too.
    if (line.find('\r') != std::string_view::npos) return false;
    if (request_line) {
      request_line = false;
      continue;
    }
    if (line.empty()) return true;  // the blank line that ends the head
    if (line.front() == ' ' || line.front() == '\t') return false;
    for (size_t i = 0; i < line.size(); ++i) {
      const auto byte = static_cast<unsigned char>(line[i]);
      if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return false;
      if (byte == 0xC2 && i + 1 < line.size()) {
        const auto next = static_cast<unsigned char>(line[i + 1]);
        if (next >= 0x80 && next <= 0x9F) return false;
      }
    }
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) { return base::utf8_lossy(bytes); }

std::string request_target(std::string_view request_text) {
  const std::string_view line = first_line(request_text);
  int piece = 0;
  size_t start = std::string_view::npos;
  for (size_t pos = 0; pos <= line.size();) {
    const size_t here = pos;
    // The end of the line counts as a space, so a piece that runs up to it is closed as well. In
    // "GET /hud HTTP/1.1" the second piece starts at 4 and is closed at 8, giving "/hud".
    const bool space = pos == line.size() || base::is_white_space(base::next_scalar(line, pos));
    if (here == line.size()) ++pos;
    if (!space && start == std::string_view::npos) start = here;
    if (space && start != std::string_view::npos) {
      if (++piece == 2) return std::string(line.substr(start, here - start));
      start = std::string_view::npos;
    }
  }
  return "/";
}

std::vector<std::string> header_values(std::string_view request_text, std::string_view name) {
  std::vector<std::string> values;
  // Starting at the first line feed skips the request line. Repeated headers are all returned, in
  // order, so a caller can check each one.
  size_t feed = request_text.find('\n');
  while (feed != std::string_view::npos) {
    request_text.remove_prefix(feed + 1);
    feed = request_text.find('\n');
    std::string_view line = request_text.substr(0, feed);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) break;  // end of the header block
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    if (equals_ignoring_ascii_case(trim_blanks(line.substr(0, colon)), name)) {
      values.emplace_back(trim_blanks(line.substr(colon + 1)));
    }
  }
  return values;
}

std::string percent_decode(std::string_view value) {
  std::string bytes;
  bytes.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '%' && i + 2 < value.size()) {
      const int high = base::hex_digit_value(value[i + 1]);
      const int low = base::hex_digit_value(value[i + 2]);
      if (high >= 0 && low >= 0) {
        bytes.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    bytes.push_back(c == '+' ? ' ' : c);
  }
  // Repaired only after decoding, since one character may be spread over several escapes:
  // "%E6%B2%83" is a single character.
  return utf8_lossy(bytes);
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string_view first_value(std::string_view params) { return params.substr(0, params.find('&')); }

std::optional<std::string_view> named_value(std::string_view params, std::string_view name) {
  std::optional<std::string_view> found;
  for (;;) {
    const size_t amp = params.find('&');
    const std::string_view piece = params.substr(0, amp);
    // A later match overwrites an earlier one: in "a=1&b=2&a=3" the name "a" gives "3". "a=" gives
    // an empty value, while a bare "a" does not count.
    if (piece.size() > name.size() && piece.substr(0, name.size()) == name && piece[name.size()] == '=') {
      found = piece.substr(name.size() + 1);
    }
    if (amp == std::string_view::npos) return found;
    params.remove_prefix(amp + 1);
  }
}

int32_t parse_i32_or_zero(std::string_view text) { return parse_whole<int32_t>(text).value_or(0); }
int64_t parse_i64_or_zero(std::string_view text) { return parse_whole<int64_t>(text).value_or(0); }
std::optional<int32_t> parse_i32(std::string_view text) { return parse_whole<int32_t>(text); }

}  // namespace web_panel
