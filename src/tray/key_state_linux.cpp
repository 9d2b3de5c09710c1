// Key and pointer state from the X server, on an XCB connection of the
// poller's own. Both queries of a pass go out together and cost one round
// trip; an X error or a lost server only makes a query answer nothing (XCB
// never ends the process the way Xlib's default handlers do).

#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

#include "tray/hotkeys.h"

namespace tray {

namespace {

class XcbKeyStateReader final : public KeyStateReader {
 public:
  XcbKeyStateReader() {
    connection_ = xcb_connect(nullptr, &screen_number_);
    if (xcb_connection_has_error(connection_)) return;
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screen_number_ && screens.rem > 0; ++i) xcb_screen_next(&screens);
    if (screens.rem == 0) return;
    root_ = screens.data->root;
    if (!map_keys(setup)) return;
    ok_ = true;
  }

  ~XcbKeyStateReader() override { xcb_disconnect(connection_); }

  bool ok() const { return ok_; }

  KeySnapshot read_keys() override {
    const auto keymap_cookie = xcb_query_keymap(connection_);
    const auto pointer_cookie = xcb_query_pointer(connection_, root_);
    KeySnapshot keys;
    if (xcb_query_keymap_reply_t* keymap = xcb_query_keymap_reply(connection_, keymap_cookie, nullptr)) {
      auto down = [keymap](const std::vector<xcb_keycode_t>& codes) {
        for (xcb_keycode_t code : codes) {
          if (keymap->keys[code / 8] & (1 << (code % 8))) return true;
        }
        return false;
      };
      keys.page_up = down(page_up_);
      keys.page_down = down(page_down_);
      keys.home = down(home_);
      keys.alt = down(alt_);
      keys.z = down(z_);
      keys.tab = down(tab_);
      std::free(keymap);
    }
    if (xcb_query_pointer_reply_t* pointer = xcb_query_pointer_reply(connection_, pointer_cookie, nullptr)) {
      keys.left_button = (pointer->mask & XCB_BUTTON_MASK_1) != 0;
      std::free(pointer);
    }
    return keys;
  }

  std::optional<ScreenPoint> cursor_position() override {
    xcb_query_pointer_reply_t* pointer =
        xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr);
    if (!pointer) return std::nullopt;
    // On another screen of the display the root coordinates are not this screen's.
    std::optional<ScreenPoint> at;
    if (pointer->same_screen) at = ScreenPoint{pointer->root_x, pointer->root_y};
    std::free(pointer);
    return at;
  }

 private:
  // The key codes that carry each key's symbol in any column of the map.
  bool map_keys(const xcb_setup_t* setup) {
    const int first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, static_cast<uint8_t>(count)), nullptr);
    if (!mapping) return false;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping);
    const int per_code = mapping->keysyms_per_keycode;
    auto codes_of = [&](std::initializer_list<xcb_keysym_t> wanted) {
      std::vector<xcb_keycode_t> out;
      for (int i = 0; i < count; ++i) {
        for (int column = 0; column < per_code; ++column) {
          const xcb_keysym_t sym = syms[i * per_code + column];
          bool match = false;
          for (xcb_keysym_t w : wanted) match = match || sym == w;
          if (match) {
            out.push_back(static_cast<xcb_keycode_t>(first + i));
            break;
          }
        }
      }
      return out;
    };
    page_up_ = codes_of({XK_Prior});
    page_down_ = codes_of({XK_Next});
    home_ = codes_of({XK_Home});
    alt_ = codes_of({XK_Alt_L, XK_Alt_R});
    z_ = codes_of({XK_z, XK_Z});
    tab_ = codes_of({XK_Tab});
    std::free(mapping);
    return true;
  }

  xcb_connection_t* connection_ = nullptr;
  int screen_number_ = 0;
  xcb_window_t root_ = 0;
  bool ok_ = false;
  std::vector<xcb_keycode_t> page_up_, page_down_, home_, alt_, z_, tab_;
};

}  // namespace

base::Result<std::unique_ptr<KeyStateReader>> open_key_state_reader() {
  auto reader = std::make_unique<XcbKeyStateReader>();
  if (!reader->ok()) return base::err("无法连接 X 显示，热键不可用");
  return std::unique_ptr<KeyStateReader>(std::move(reader));
}

}  // namespace tray
