#pragma once
// UTF-8 <-> UTF-16 for the Win32 layer. Every text handed to a W function goes
// through here, never through the ANSI code page.

#include <string>
#include <string_view>

namespace platform {

// Invalid UTF-8 becomes U+FFFD.
std::wstring widen(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string narrow(std::wstring_view wide);
// The system's own description of a Win32 or Winsock error code, in UTF-8.
std::string system_error_text(unsigned long code);
// The system's message for `code` (FormatMessageW) without its line ends,
// trailing blanks and full stop, so that it can stand inside a sentence of
// ours; empty when the system has none.
std::wstring system_message(unsigned long code);
// `message` without trailing CR, LF, blanks and full stops ('.', '。', '．').
std::wstring without_trailing_stop(std::wstring message);

}  // namespace platform
