#include <windows.h>

#include <string>

#include "ingame_chat/ingame_chat.h"
#include "platform/wide_text_win32.h"

namespace ingame_chat {

// At most 255 UTF-16 units, as a 256-unit buffer reads them; a pair cut in
// half by the limit becomes U+FFFD.
std::string foreground_window_title() {
  HWND window = GetForegroundWindow();
  if (window == nullptr) return {};
  wchar_t title[256];
  const int length = GetWindowTextW(window, title, 256);
  if (length <= 0) return {};
  return platform::narrow(std::wstring_view(title, static_cast<size_t>(length)));
}

}  // namespace ingame_chat
