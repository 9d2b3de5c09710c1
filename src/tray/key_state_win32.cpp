// Key and pointer state from the system's asynchronous key state.

#include <windows.h>

#include "tray/hotkeys.h"

namespace tray {

namespace {

// Down when the most significant bit is set; the "pressed since the last
// query" bit is not used.
bool down(int virtual_key) { return GetAsyncKeyState(virtual_key) < 0; }

// The key state names the physical buttons: with the buttons swapped for a
// left-handed user, the primary (clicking) button is the right one.
int primary_button() { return GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON; }

class Win32KeyStateReader final : public KeyStateReader {
 public:
  KeySnapshot read_keys() override {
    KeySnapshot keys;
    keys.page_up = down(VK_PRIOR);
    keys.page_down = down(VK_NEXT);
    keys.home = down(VK_HOME);
    keys.alt = down(VK_MENU);
    keys.z = down('Z');
    keys.tab = down(VK_TAB);
    keys.left_button = down(primary_button());
    return keys;
  }

  std::optional<ScreenPoint> cursor_position() override {
    POINT at{};
    if (!GetCursorPos(&at)) return std::nullopt;
    return ScreenPoint{static_cast<int32_t>(at.x), static_cast<int32_t>(at.y)};
  }
};

}  // namespace

base::Result<std::unique_ptr<KeyStateReader>> open_key_state_reader() {
  return std::unique_ptr<KeyStateReader>(std::make_unique<Win32KeyStateReader>());
}

}  // namespace tray
