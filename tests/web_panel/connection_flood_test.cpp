// The panel server under a flood of local connections that never finish
// their requests: it keeps answering, and gives back every descriptor and
// thread once the flood is over.

#include <gtest/gtest.h>

#ifdef __linux__
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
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

#ifdef __linux__
// Segments the connection on `fd` sent again, its SYN or SYN-ACK included.
unsigned retransmitted(int fd) {
  tcp_info info{};
  socklen_t size = sizeof info;
  if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return 0;
  return info.tcpi_total_retrans;
}

uint16_t own_port(int fd) {
  sockaddr_in local{};
  socklen_t size = sizeof local;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0 || local.sin_family != AF_INET) return 0;
  return ntohs(local.sin_port);
}

// The connections the server accepted from the `peers` (their own ports):
// this process's TCP sockets on 127.0.0.1:`port` whose far end is one of them.
std::vector<int> accepted_from(uint16_t port, const std::set<uint16_t>& peers) {
  std::vector<int> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::atoi(entry.path().filename().c_str());
    if (own_port(fd) != port) continue;
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) == 0 && peers.count(ntohs(peer.sin_port))) {
      found.push_back(fd);
    }
  }
  return found;
}

// Waits until the server holds `count` connections from the `peers`, at most until `until`.
std::vector<int> wait_for_accepted(uint16_t port, const std::set<uint16_t>& peers, size_t count,
                                   std::chrono::steady_clock::time_point until) {
  for (;;) {
    std::vector<int> accepted = accepted_from(port, peers);
    if (accepted.size() >= count || std::chrono::steady_clock::now() > until) return accepted;
    std::this_thread::sleep_for(milliseconds(10));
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

// A panel on a free port, answered once so that everything the server opens
// lazily is open. Its connections may idle 30 s: long enough that no flood
// connection is let go while it is measured.
class PanelFlood : public ::testing::Test {
 protected:
  static constexpr milliseconds kIoTimeout{30000};

  void SetUp() override {
    ServerOptions options;
    options.port = 0;
    options.icon_map_candidates = std::vector<std::filesystem::path>{};
    options.io_timeout = kIoTimeout;
    AppStatusDto status;
    status.status_text = "待机中";
    handle_ = WebPanelHandle::start(PanelServices{nullptr, nullptr, nullptr, commands_.first}, status, options).value();
    ASSERT_TRUE(handle_->port());
    port_ = *handle_->port();
    ASSERT_EQ(testing::get(port_, "/api/status").status_line, "HTTP/1.1 200 OK");
  }

  // Whether any command reached the worker's side.
  bool command_sent() { return commands_.second.try_recv().has_value(); }

  std::pair<tray::CommandSender, tray::CommandReceiver> commands_ = tray::command_channel();
  std::shared_ptr<WebPanelHandle> handle_;
  uint16_t port_ = 0;
};

TEST_F(PanelFlood, StatusIsAnsweredWhileIdleAndSlowConnectionsAreHeld) {
  const uint16_t port = port_;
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
      EXPECT_LT(std::chrono::steady_clock::now() - asked, kIoTimeout / 2);
    }
    stop = true;
    trickle.join();
    // No flood connection was answered or closed while it was held.
    for (auto& conn : idle) {
      char byte;
      EXPECT_EQ(conn.receive_now(&byte, 1), platform::Socket::kNothingYet);
      if (::testing::Test::HasFailure()) break;
    }
    EXPECT_FALSE(command_sent());
  }
#ifdef __linux__
  // Every flood connection closed by its peer: the server lets go of them all.
  EXPECT_TRUE(returns_to(descriptors, threads));
#endif
}

#ifdef __linux__
// Connections started all at once, as a client opens them without waiting
// for each: none may wait for a second attempt of its peer (a full listen
// queue), and the panel keeps answering meanwhile.
TEST_F(PanelFlood, ABurstOfConnectionsIsAcceptedAtOnceWhileStatusIsAnswered) {
  constexpr int kBurst = 2000;
  const uint16_t port = port_;
  const size_t descriptors = open_descriptors();
  const size_t threads = running_threads();

  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The sockets first, then every connect at once from a few threads: the
  // connections arrive faster than one thread can take them.
  std::vector<int> burst;
  for (int i = 0; i < kBurst; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0) << i;
    burst.push_back(fd);
  }
  constexpr int kSenders = 4;
  std::atomic<int> ready{0};
  std::atomic<int> refused{0};
  std::vector<std::thread> senders;
  const auto started = std::chrono::steady_clock::now();
  for (int t = 0; t < kSenders; ++t) {
    senders.emplace_back([&, t] {
      ++ready;
      while (ready < kSenders) {
      }
      for (size_t i = static_cast<size_t>(t); i < burst.size(); i += kSenders) {
        const int connected = ::connect(burst[i], reinterpret_cast<const sockaddr*>(&address), sizeof address);
        if (connected != 0 && errno != EINPROGRESS) ++refused;
      }
    });
  }
  for (auto& sender_thread : senders) sender_thread.join();
  ASSERT_EQ(refused, 0);
  std::set<uint16_t> peers;
  for (const int fd : burst) peers.insert(own_port(fd));
  const auto asked = std::chrono::steady_clock::now();
  const testing::RawReply reply = testing::get(port, "/api/status");
  const auto answered = std::chrono::steady_clock::now() - asked;
  EXPECT_EQ(reply.status_line, "HTTP/1.1 200 OK");
  const std::vector<int> accepted = wait_for_accepted(port, peers, kBurst, started + std::chrono::seconds(20));
  ASSERT_EQ(accepted.size(), static_cast<size_t>(kBurst)) << "connections the server accepted";
  // A connection that found the listen queue full was set up only by a
  // second SYN or SYN-ACK, a second or more later: none may have needed one.
  unsigned again = 0;
  for (const int fd : burst) again += retransmitted(fd) > 0;
  for (const int fd : accepted) again += retransmitted(fd) > 0;
  EXPECT_EQ(again, 0u) << "connection ends that needed a second attempt";
  // A sanity bound only; bench/web_panel/flood.sh measures it.
  EXPECT_LT(answered, std::chrono::seconds(1));
  EXPECT_FALSE(command_sent());

  for (const int fd : burst) ::close(fd);
  EXPECT_TRUE(returns_to(descriptors, threads));
}
#endif

}  // namespace
}  // namespace web_panel
