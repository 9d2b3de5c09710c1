#include <windows.h>

#include "platform/dialog.h"
#include "platform/wide_text_win32.h"

namespace platform {

namespace {
UINT icon_of(DialogKind kind) {
  switch (kind) {
    case DialogKind::Error: return MB_ICONERROR;
    case DialogKind::Warning: return MB_ICONWARNING;
    case DialogKind::Information: return MB_ICONINFORMATION;
  }
  return MB_ICONINFORMATION;
}
}  // namespace

void show_message_box(std::string_view caption, std::string_view text, DialogKind kind) {
  MessageBoxW(nullptr, widen(text).c_str(), widen(caption).c_str(), MB_OK | MB_SETFOREGROUND | icon_of(kind));
}

}  // namespace platform
