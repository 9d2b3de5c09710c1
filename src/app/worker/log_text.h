#pragma once
// Texts of the worker's log lines.

#include <string>
#include <string_view>
#include <vector>

namespace app {

// The texts as a list: "[" then each text in double quotes, separated by ", ",
// then "]". Inside the quotes a backslash or double quote gets a backslash in
// front, line feed, carriage return and tab are written \n, \r and \t, and
// other control characters \u{..} in hex, so a text cannot break a log line.
std::string quoted_list(const std::vector<std::string>& texts);

// The text without C0 control characters and DEL.
std::string without_control_characters(std::string_view text);

}  // namespace app
