#pragma once
// What the two X key readers share: which key codes carry the hotkeys'
// symbols, and the keys held in a 256-bit key map. One reader follows the
// XInput 2 raw key events; where the server has none, the other polls.

#include <X11/keysym.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/result.h"
#include "tray/hotkeys.h"

namespace tray {

class X11KeyCodes {
 public:
  // From a keyboard mapping: `per_code` symbols for each of `count` codes
  // from `first`. A code belongs to a key when any of its columns holds one
  // of the key's symbols.
  template <class Sym>
  X11KeyCodes(int first, int count, int per_code, const Sym* syms) {
    for (int i = 0; i < count; ++i) {
      for (int column = 0; column < per_code; ++column) {
        if (auto key = key_of_symbol(static_cast<uint32_t>(syms[i * per_code + column]))) {
          codes_.push_back({static_cast<uint8_t>(first + i), *key});
          break;
        }
      }
    }
  }

  std::optional<HotKey> key_of(uint32_t code) const {
    for (const auto& [c, key] : codes_) {
      if (c == code) return key;
    }
    return std::nullopt;
  }

  // The keys held in a key map (bit n of byte n / 8 for code n); the left
  // button is not in it.
  KeySnapshot held(const uint8_t (&map)[32]) const {
    KeySnapshot keys;
    for (const auto& [code, key] : codes_) {
      if (!(map[code / 8] & (1 << (code % 8)))) continue;
      switch (key) {
        case HotKey::PageUp: keys.page_up = true; break;
        case HotKey::PageDown: keys.page_down = true; break;
        case HotKey::Home: keys.home = true; break;
        case HotKey::Alt: keys.alt = true; break;
        case HotKey::Z: keys.z = true; break;
        case HotKey::Tab: keys.tab = true; break;
        case HotKey::LeftButton: break;
      }
    }
    return keys;
  }

 private:
  static std::optional<HotKey> key_of_symbol(uint32_t sym) {
    switch (sym) {
      case XK_Prior: return HotKey::PageUp;
      case XK_Next: return HotKey::PageDown;
      case XK_Home: return HotKey::Home;
      case XK_Alt_L:
      case XK_Alt_R: return HotKey::Alt;
      case XK_z:
      case XK_Z: return HotKey::Z;
      case XK_Tab: return HotKey::Tab;
      default: return std::nullopt;
    }
  }

  struct Code {
    uint8_t code;
    HotKey key;
  };
  std::vector<Code> codes_;
};

// The reader that polls (XQueryKeymap and XQueryPointer over XCB); `notice`
// is what it says at start.
base::Result<std::unique_ptr<KeyStateReader>> open_polling_key_state_reader(std::optional<std::string> notice);

// The reader on raw key events, or the polling one (saying so) where the
// server has no XInput 2 or `pretend_no_xinput2` asks to act as if.
base::Result<std::unique_ptr<KeyStateReader>> open_x11_key_state_reader(bool pretend_no_xinput2);

}  // namespace tray
