// Key events through SendInput: each batch becomes one call with one keyboard
// INPUT record per event.

#include <windows.h>

#include <vector>

#include "ingame_chat/ingame_chat.h"

namespace ingame_chat {
namespace {

INPUT keyboard_input(const KeyInput& event) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = event.virtual_key;
  input.ki.wScan = event.scan_code;
  input.ki.dwFlags = event.flags;
  input.ki.time = 0;
  input.ki.dwExtraInfo = 0;
  return input;
}

class SendInputInjector final : public KeyInjector {
 public:
  void send_input(std::span<const KeyInput> events) override {
    if (events.empty()) return;
    std::vector<INPUT> inputs;
    inputs.reserve(events.size());
    for (const KeyInput& event : events) inputs.push_back(keyboard_input(event));
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  }
};

}  // namespace

std::unique_ptr<KeyInjector> make_key_injector() { return std::make_unique<SendInputInjector>(); }

}  // namespace ingame_chat
