// The panel server under a flood of local connections that never finish
// their requests: it keeps answering, and gives back every descriptor and
// thread once the flood is over.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "web_panel/handle.h"
#include "web_panel/raw_http.h"

namespace web_panel {
namespace {

using std::chrono::milliseconds;

#ifdef _WIN32
// Wine's sockets are slow to open in the thousands; the loop is the same code.
constexpr int kIdle = 400;
constexpr int kSlow = 40;
#else
constexpr int kIdle = 2000;
constexpr int kSlow = 200;
#endif

#ifdef __linux__
size_t entries_in(const char* folder) {
  size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    (void)entry;
    ++count;
  }
  return count;
}
size_t open_descriptors() { return entries_in("/proc/self/fd"); }
size_t running_threads() { return entries_in("/proc/self/task"); }

// Waits, with a generous limit, until both counts are back where they were.
::testing::AssertionResult returns_to(size_t descriptors, size_t threads) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    const size_t now_descriptors = open_descriptors();
    const size_t now_threads = running_threads();
    if (now_descriptors <= descriptors && now_threads <= threads) return ::testing::AssertionSuccess();
    if (std::chrono::steady_clock::now() > until) {
      return ::testing::AssertionFailure() << now_descriptors << " descriptors (were " << descriptors << "), "
                                           << now_threads << " threads (were " << threads << ")";
    }
    std::this_thread::sleep_for(milliseconds(20));
  }
}
#endif

std::vector<platform::Socket> open_connections(uint16_t port, int count) {
  std::vector<platform::Socket> held;
  for (int i = 0; i < count; ++i) {
    auto conn = platform::connect_loopback(port, milliseconds(5000));
    EXPECT_TRUE(conn) << i << ": " << conn.error();
    if (!conn) break;
    held.push_back(std::move(*conn));
  }
  return held;
}

TEST(PanelFlood, StatusIsAnsweredWhileIdleAndSlowConnectionsAreHeld) {
  ServerOptions options;
  options.port = 0;
  options.icon_map_candidates = std::vector<std::filesystem::path>{};
  // Long enough that no flood connection is let go while it is measured.
  options.io_timeout = milliseconds(30000);
  AppStatusDto status;
  status.status_text = "待机中";
  auto [sender, receiver] = tray::command_channel();
  auto handle = WebPanelHandle::start(PanelServices{nullptr, nullptr, nullptr, sender}, status, options).value();
  ASSERT_TRUE(handle->port());
  const uint16_t port = *handle->port();
  // One request first, so that everything the server opens lazily is open.
  ASSERT_EQ(testing::get(port, "/api/status").status_line, "HTTP/1.1 200 OK");
#ifdef __linux__
  const size_t descriptors = open_descriptors();
  const size_t threads = running_threads();
#endif

  {
    std::vector<platform::Socket> idle = open_connections(port, kIdle);
    std::vector<platform::Socket> slow = open_connections(port, kSlow);
    ASSERT_EQ(idle.size(), static_cast<size_t>(kIdle));
    ASSERT_EQ(slow.size(), static_cast<size_t>(kSlow));
    // The slow ones send their heads a byte at a time, over and over, never finishing.
    std::atomic<bool> stop{false};
    std::thread trickle([&] {
      const std::string head = "GET /api/action?cmd=show_window HTTP/1.1\r\nX-Padding: ";
      for (size_t round = 0; !stop; ++round) {
        for (auto& conn : slow) conn.send_all(std::string(1, head[std::min(round, head.size() - 1)]));
        std::this_thread::sleep_for(milliseconds(50));
      }
    });
    for (int i = 0; i < 5; ++i) {
      const auto asked = std::chrono::steady_clock::now();
      const testing::RawReply reply = testing::get(port, "/api/status");
      EXPECT_EQ(reply.status_line, "HTTP/1.1 200 OK") << i;
      EXPECT_NE(reply.body.find("\"status_text\":\"待机中\""), std::string::npos) << reply.body;
      // Well before any flood connection could have been let go.
      EXPECT_LT(std::chrono::steady_clock::now() - asked, options.io_timeout / 2);
    }
    stop = true;
    trickle.join();
    // No flood connection was answered or closed while it was held.
    for (auto& conn : idle) {
      char byte;
      EXPECT_EQ(conn.receive_now(&byte, 1), platform::Socket::kNothingYet);
      if (::testing::Test::HasFailure()) break;
    }
    EXPECT_FALSE(receiver.try_recv().has_value());
  }
#ifdef __linux__
  // Every flood connection closed by its peer: the server lets go of them all.
  EXPECT_TRUE(returns_to(descriptors, threads));
#endif
}

}  // namespace
}  // namespace web_panel
