#pragma once
// Texts that end up on one line of a log or a status field, wherever they
// came from: nothing in them may end the line or start another.

#include <string>
#include <string_view>

namespace base {

// The text as well-formed UTF-8 on one line: each C0 control (line feed,
// carriage return and tab included), DEL, C1 control (U+0080 to U+009F),
// line separator (U+2028) and paragraph separator (U+2029) becomes one space,
// and each ill-formed UTF-8 sequence one U+FFFD. Everything else is kept.
std::string one_line(std::string_view text);

}  // namespace base
