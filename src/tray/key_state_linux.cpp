// Key and pointer state from the X server, on a connection of the poller's own.

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <array>
#include <vector>

#include "capture/x11_linux.h"
#include "tray/hotkeys.h"

namespace tray {

namespace {

class X11KeyStateReader final : public KeyStateReader {
 public:
  X11KeyStateReader() {
    Display* display = connection_.get();
    if (!display) return;
    auto codes = [display](std::initializer_list<KeySym> syms) {
      std::vector<KeyCode> out;
      for (KeySym sym : syms) {
        if (KeyCode code = XKeysymToKeycode(display, sym)) out.push_back(code);
      }
      return out;
    };
    page_up_ = codes({XK_Prior});
    page_down_ = codes({XK_Next});
    home_ = codes({XK_Home});
    alt_ = codes({XK_Alt_L, XK_Alt_R});
    z_ = codes({XK_z});
    tab_ = codes({XK_Tab});
    root_ = DefaultRootWindow(display);
  }

  bool ok() const { return static_cast<bool>(connection_); }

  KeySnapshot read_keys() override {
    // Neither query can fail on the root window; an error on this connection
    // would be dropped by its handler, never fatal.
    std::array<char, 32> keymap{};
    XQueryKeymap(connection_.get(), keymap.data());
    auto down = [&keymap](const std::vector<KeyCode>& codes) {
      for (KeyCode code : codes) {
        if (keymap[code / 8] & (1 << (code % 8))) return true;
      }
      return false;
    };
    KeySnapshot keys;
    keys.page_up = down(page_up_);
    keys.page_down = down(page_down_);
    keys.home = down(home_);
    keys.alt = down(alt_);
    keys.z = down(z_);
    keys.tab = down(tab_);
    ScreenPoint ignored;
    unsigned int mask = 0;
    keys.left_button = query_pointer(ignored, mask) && (mask & Button1Mask) != 0;
    return keys;
  }

  std::optional<ScreenPoint> cursor_position() override {
    ScreenPoint at;
    unsigned int mask = 0;
    if (!query_pointer(at, mask)) return std::nullopt;
    return at;
  }

 private:
  bool query_pointer(ScreenPoint& at, unsigned int& mask) {
    Window root_return = 0;
    Window child = 0;
    int root_x = 0;
    int root_y = 0;
    int win_x = 0;
    int win_y = 0;
    // False also when the pointer is on another screen of the display.
    if (!XQueryPointer(connection_.get(), root_, &root_return, &child, &root_x, &root_y, &win_x, &win_y, &mask)) {
      return false;
    }
    at = ScreenPoint{root_x, root_y};
    return true;
  }

  capture::x11::Connection connection_;
  Window root_ = 0;
  std::vector<KeyCode> page_up_, page_down_, home_, alt_, z_, tab_;
};

}  // namespace

base::Result<std::unique_ptr<KeyStateReader>> open_key_state_reader() {
  auto reader = std::make_unique<X11KeyStateReader>();
  if (!reader->ok()) return base::err("无法连接 X 显示，热键不可用");
  return std::unique_ptr<KeyStateReader>(std::move(reader));
}

}  // namespace tray
