#pragma once
// What a test window on the X screen receives from the keyboard: the text
// typed between presses of Enter, read on a thread of its own.
// Include after the headers that Xlib's macros would break.

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/unicode.h"
#include "capture/test_window_linux.h"

namespace test_x11 {

class KeyReader {
 public:
  explicit KeyReader(TestWindow& window) : window_(window) {
    thread_ = std::thread([this] { run(); });
  }
  ~KeyReader() { stop(); }
  KeyReader(const KeyReader&) = delete;
  KeyReader& operator=(const KeyReader&) = delete;

  // Waits until `count` Enter presses arrived (or `limit` passed), stops
  // reading and returns the text before each of them.
  std::vector<std::string> segments(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (done_segments_ < count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    stop();
    return segments_;
  }

 private:
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

  void run() {
    Display* d = window_.display();
    std::string current;
    while (!stop_) {
      if (XPending(d) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      XEvent event;
      XNextEvent(d, &event);
      if (event.type == MappingNotify) {
        XRefreshKeyboardMapping(&event.xmapping);
        continue;
      }
      if (event.type != KeyPress) continue;
      const KeySym sym = XLookupKeysym(&event.xkey, 0);
      if (sym == XK_Return) {
        segments_.push_back(current);
        current.clear();
        ++done_segments_;
      } else if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF)) {
        base::utf8_append(current, static_cast<char32_t>(sym));
      } else if ((sym & 0xFF000000) == 0x01000000) {
        base::utf8_append(current, static_cast<char32_t>(sym & 0xFFFFFF));
      } else {
        current += "<?>";
      }
    }
  }

  TestWindow& window_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<size_t> done_segments_{0};
  std::vector<std::string> segments_;
};

}  // namespace test_x11
