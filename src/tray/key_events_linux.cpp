// The hotkeys from the X server's XInput 2 raw key and button events on the
// root window, on an Xlib connection of the reader's own: the thread sleeps
// in poll() on the connection until a key changes (or stop() wakes it)
// instead of asking for the key map 40 times a second. The key map is asked
// once, after the events are selected, so that a key held before the start
// counts and none pressed in between is lost.

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "tray/key_state_linux.h"

namespace tray {

namespace {

constexpr const char* kNoXInput2 = "X 服务器不支持 XInput 2，热键改为每 25 毫秒轮询一次";

class XInput2KeyReader final : public KeyStateReader, public KeyEventSource {
 public:
  // Opens the connection; xinput2() tells whether the server has the events.
  XInput2KeyReader() : display_(XOpenDisplay(nullptr)) {
    if (!display_) return;
    root_ = DefaultRootWindow(display_);
    int first = 0, last = 0;
    XDisplayKeycodes(display_, &first, &last);
    int per_code = 0;
    KeySym* syms = XGetKeyboardMapping(display_, static_cast<KeyCode>(first), last - first + 1, &per_code);
    if (!syms) return;
    codes_.emplace(first, last - first + 1, per_code, syms);
    XFree(syms);
    read_button_map();
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  }

  ~XInput2KeyReader() override {
    if (wake_ >= 0) close(wake_);
    if (display_) XCloseDisplay(display_);
  }

  bool connected() const { return display_ && codes_ && wake_ >= 0; }

  // Selects the raw events where the server has XInput 2.0 or later (asking
  // for 2.2, where raw events come whatever grab is active).
  bool select_raw_events() {
    int event = 0, error = 0;
    // Asking a server without the extension for its version would be an X error.
    if (!XQueryExtension(display_, "XInputExtension", &opcode_, &event, &error)) return false;
    int major = 2, minor = 2;
    if (XIQueryVersion(display_, &major, &minor) != Success || major < 2) return false;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XISetMask(bits, XI_RawButtonPress);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    if (XISelectEvents(display_, root_, &mask, 1) != Success) return false;
    XSync(display_, False);
    return true;
  }

  KeyEventSource* events() override { return this; }

  KeySnapshot keys_at_start() override { return read_keys(); }

  KeySnapshot read_keys() override {
    char map[32] = {};
    XQueryKeymap(display_, map);
    uint8_t bits[32];
    for (int i = 0; i < 32; ++i) bits[i] = static_cast<uint8_t>(map[i]);
    KeySnapshot keys = codes_->held(bits);
    Window root = 0, child = 0;
    int root_x = 0, root_y = 0, x = 0, y = 0;
    unsigned int mask = 0;
    if (XQueryPointer(display_, root_, &root, &child, &root_x, &root_y, &x, &y, &mask)) {
      keys.left_button = (mask & Button1Mask) != 0;
    }
    return keys;
  }

  std::optional<ScreenPoint> cursor_position() override {
    Window root = 0, child = 0;
    int root_x = 0, root_y = 0, x = 0, y = 0;
    unsigned int mask = 0;
    // False: the pointer is on another screen of the display, where the root
    // coordinates are not this screen's.
    if (!XQueryPointer(display_, root_, &root, &child, &root_x, &root_y, &x, &y, &mask)) return std::nullopt;
    return ScreenPoint{root_x, root_y};
  }

  std::optional<KeyChange> next_change() override {
    for (;;) {
      if (stopped()) return std::nullopt;
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (auto change = change_of(event)) return change;
      }
      pollfd waits[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wake_, POLLIN, 0}};
      if (poll(waits, 2, -1) < 0 && errno != EINTR) return std::nullopt;
      // A server that hung up is gone for good: no more keys.
      if (waits[0].revents & (POLLHUP | POLLERR)) return std::nullopt;
    }
  }

  void stop() override {
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = write(wake_, &one, sizeof one);
  }

 private:
  bool stopped() const {
    pollfd wake{wake_, POLLIN, 0};
    return poll(&wake, 1, 0) > 0;
  }

  // Raw events name the physical button; a left-handed map makes another
  // one the primary button, the one the pointer state calls Button1.
  void read_button_map() {
    unsigned char map[256] = {};
    const int count = XGetPointerMapping(display_, map, static_cast<int>(sizeof map));
    primary_button_ = Button1;
    for (int i = 0; i < count; ++i) {
      if (map[i] == Button1) primary_button_ = i + 1;
    }
  }

  std::optional<KeyChange> change_of(XEvent& event) {
    // Sent to every client, selected or not.
    if (event.type == MappingNotify && event.xmapping.request == MappingPointer) {
      read_button_map();
      return std::nullopt;
    }
    if (event.type != GenericEvent || event.xcookie.extension != opcode_) return std::nullopt;
    if (!XGetEventData(display_, &event.xcookie)) return std::nullopt;
    const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
    std::optional<KeyChange> change;
    switch (event.xcookie.evtype) {
      case XI_RawKeyPress:
      case XI_RawKeyRelease:
        if (auto key = codes_->key_of(static_cast<uint32_t>(raw->detail))) {
          change = KeyChange{*key, event.xcookie.evtype == XI_RawKeyPress};
        }
        break;
      case XI_RawButtonPress:
        if (raw->detail == primary_button_) change = KeyChange{HotKey::LeftButton, true};
        break;
      default: break;
    }
    XFreeEventData(display_, &event.xcookie);
    return change;
  }

  Display* display_ = nullptr;
  Window root_ = 0;
  int opcode_ = -1;
  int wake_ = -1;
  int primary_button_ = Button1;
  std::optional<X11KeyCodes> codes_;
};

}  // namespace

base::Result<std::unique_ptr<KeyStateReader>> open_x11_key_state_reader(bool pretend_no_xinput2) {
  if (!pretend_no_xinput2) {
    auto reader = std::make_unique<XInput2KeyReader>();
    if (!reader->connected()) return base::err("无法连接 X 显示，热键不可用");
    if (reader->select_raw_events()) return std::unique_ptr<KeyStateReader>(std::move(reader));
  }
  return open_polling_key_state_reader(std::string(kNoXInput2));
}

}  // namespace tray
