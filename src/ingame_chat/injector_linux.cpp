// Key events through XTest. Enter is the keyboard's own Return key; every
// other character is typed on a spare keycode (one with no symbols) that is
// mapped to the character's keysym for the press and given back afterwards.

#include "ingame_chat/ingame_chat.h"
// Xlib defines macros such as Bool and None: it comes after our own headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <list>
#include <map>
#include <vector>

#include "capture/x11_linux.h"

namespace ingame_chat {
namespace {

KeySym keysym_for(char32_t c) {
  if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF)) return static_cast<KeySym>(c);
  return static_cast<KeySym>(0x01000000 + c);
}

class XTestInjector final : public KeyInjector {
 public:
  XTestInjector() {
    Display* display = connection_.get();
    if (display == nullptr) return;
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) return;
    find_spare_keycodes();
    return_keycode_ = XKeysymToKeycode(display, XK_Return);
    usable_ = true;
  }

  ~XTestInjector() override {
    if (!usable_) return;
    capture::x11::ErrorTrap trap(connection_.get());
    for (const auto& entry : in_use_) set_keysym(entry.first, NoSymbol);
  }

  void send_input(std::span<const KeyInput> events) override {
    if (!usable_) return;
    capture::x11::ErrorTrap trap(connection_.get());
    for (const KeyInput& event : events) handle(event);
    XFlush(connection_.get());
  }

 private:
  void handle(const KeyInput& event) {
    const bool down = (event.flags & kKeyUp) == 0;
    if ((event.flags & kUnicode) == 0) {
      if (event.virtual_key == kVkReturn && return_keycode_ != 0) {
        XTestFakeKeyEvent(connection_.get(), return_keycode_, down ? True : False, CurrentTime);
      }
      return;
    }
    const auto unit = static_cast<char16_t>(event.scan_code);
    if (unit >= 0xD800 && unit <= 0xDBFF) {  // first half of a pair: wait for the second
      if (down) high_surrogate_ = unit;
      return;
    }
    char32_t c = unit;
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      c = high_surrogate_ != 0 ? 0x10000 + ((high_surrogate_ - 0xD800) << 10) + (unit - 0xDC00)
                               : 0xFFFD;
      if (!down) high_surrogate_ = 0;
    } else if (!down) {
      high_surrogate_ = 0;
    }
    const KeyCode keycode = keycode_for(c);
    if (keycode == 0) return;
    XTestFakeKeyEvent(connection_.get(), keycode, down ? True : False, CurrentTime);
  }

  void find_spare_keycodes() {
    Display* display = connection_.get();
    int min_keycode = 0, max_keycode = 0;
    XDisplayKeycodes(display, &min_keycode, &max_keycode);
    int per_keycode = 0;
    KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(min_keycode),
                                      max_keycode - min_keycode + 1, &per_keycode);
    if (map == nullptr) return;
    per_keycode_ = per_keycode;
    for (int keycode = min_keycode; keycode <= max_keycode; ++keycode) {
      const KeySym* syms = map + static_cast<ptrdiff_t>(keycode - min_keycode) * per_keycode;
      if (std::all_of(syms, syms + per_keycode, [](KeySym s) { return s == NoSymbol; })) {
        spare_.push_back(static_cast<KeyCode>(keycode));
      }
    }
    XFree(map);
  }

  void set_keysym(KeyCode keycode, KeySym keysym) {
    // Every column gets the symbol, so no shift level or case rule changes it.
    std::vector<KeySym> syms(static_cast<size_t>(std::max(per_keycode_, 1)), keysym);
    XChangeKeyboardMapping(connection_.get(), keycode, static_cast<int>(syms.size()), syms.data(), 1);
  }

  // The keycode that types `c`, mapping a spare one when needed. A character
  // keeps its keycode for the rest of the request, and the keycode used
  // longest ago is remapped first: a client may look up a key's symbol only
  // after it has seen later mapping changes.
  KeyCode keycode_for(char32_t c) {
    if (auto found = by_char_.find(c); found != by_char_.end()) {
      touch(found->second);
      return found->second;
    }
    KeyCode keycode = 0;
    if (!spare_.empty()) {
      keycode = spare_.back();
      spare_.pop_back();
    } else if (!recent_.empty()) {
      keycode = recent_.front();
      recent_.pop_front();
      by_char_.erase(in_use_[keycode]);
    } else {
      return 0;
    }
    set_keysym(keycode, keysym_for(c));
    XSync(connection_.get(), False);
    in_use_[keycode] = c;
    by_char_[c] = keycode;
    recent_.push_back(keycode);
    return keycode;
  }

  void touch(KeyCode keycode) {
    recent_.remove(keycode);
    recent_.push_back(keycode);
  }

  capture::x11::Connection connection_;
  bool usable_ = false;
  KeyCode return_keycode_ = 0;
  int per_keycode_ = 1;
  char16_t high_surrogate_ = 0;
  std::vector<KeyCode> spare_;
  std::list<KeyCode> recent_;
  std::map<KeyCode, char32_t> in_use_;
  std::map<char32_t, KeyCode> by_char_;
};

}  // namespace

std::unique_ptr<KeyInjector> make_key_injector() { return std::make_unique<XTestInjector>(); }

}  // namespace ingame_chat
