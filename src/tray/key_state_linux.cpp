// Key and pointer state from the X server, polled on an XCB connection of the
// poller's own: the reader where the server has no XInput 2. Both queries of
// a pass go out together and cost one round trip; an X error or a lost
// server only makes a query answer nothing (XCB never ends the process the
// way Xlib's default handlers do).

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#include "tray/key_state_linux.h"

namespace tray {

namespace {

class XcbKeyStateReader final : public KeyStateReader {
 public:
  explicit XcbKeyStateReader(std::optional<std::string> notice) : notice_(std::move(notice)) {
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

  std::optional<std::string> notice() const override { return notice_; }

  KeySnapshot read_keys() override {
    const auto keymap_cookie = xcb_query_keymap(connection_);
    const auto pointer_cookie = xcb_query_pointer(connection_, root_);
    KeySnapshot keys;
    if (xcb_query_keymap_reply_t* keymap = xcb_query_keymap_reply(connection_, keymap_cookie, nullptr)) {
      uint8_t bits[32];
      std::memcpy(bits, keymap->keys, sizeof bits);
      keys = codes_->held(bits);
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
  bool map_keys(const xcb_setup_t* setup) {
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, static_cast<uint8_t>(count)), nullptr);
    if (!mapping) return false;
    codes_.emplace(setup->min_keycode, count, mapping->keysyms_per_keycode, xcb_get_keyboard_mapping_keysyms(mapping));
    std::free(mapping);
    return true;
  }

  std::optional<std::string> notice_;
  xcb_connection_t* connection_ = nullptr;
  int screen_number_ = 0;
  xcb_window_t root_ = 0;
  bool ok_ = false;
  std::optional<X11KeyCodes> codes_;
};

}  // namespace

base::Result<std::unique_ptr<KeyStateReader>> open_polling_key_state_reader(std::optional<std::string> notice) {
  auto reader = std::make_unique<XcbKeyStateReader>(std::move(notice));
  if (!reader->ok()) return base::err("无法连接 X 显示，热键不可用");
  return std::unique_ptr<KeyStateReader>(std::move(reader));
}

base::Result<std::unique_ptr<KeyStateReader>> open_key_state_reader() { return open_x11_key_state_reader(false); }

}  // namespace tray
