// Asks a server for "/api/status" one request at a time while it holds a
// flood of idle connections (that never send a byte) and slow ones (one byte
// of a never-ending head a second); connections the server lets go are opened
// again at once. The flood is opened in one burst, every connect at once
// from a few threads, as a client that does not wait for each would. Prints
// the time until the server process SERVER_PID holds a descriptor for every
// flood connection (-1: not within 10 s), then the median, 99th percentile
// and worst answer time.
//
// usage: web_panel_flood_latency PORT IDLE SLOW REQUESTS SERVER_PID

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/socket.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct Held {
  platform::Socket conn;
  bool slow = false;
  size_t sent = 0;
};

const std::string kSlowHead = "GET /api/status HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Never-Ends: ";

bool open_one(uint16_t port, Held& held) {
  auto conn = platform::connect_loopback(port, milliseconds(5000));
  if (!conn) return false;
  held.conn = std::move(*conn);
  held.sent = 0;
  return true;
}

// Keeps the flood at full strength until `stop`: each second a byte on every
// slow connection; every 50 ms the ones the server closed are opened again.
void hold(uint16_t port, std::vector<Held>& flood, const std::atomic<bool>& stop, std::atomic<size_t>& reopened) {
  std::vector<platform::PollEntry> entries;
  auto next_byte = Clock::now();
  while (!stop) {
    if (Clock::now() >= next_byte) {
      next_byte += std::chrono::seconds(1);
      for (auto& held : flood) {
        if (!held.slow) continue;
        const char byte = kSlowHead[std::min(held.sent, kSlowHead.size() - 1)];
        held.conn.send_all(std::string_view(&byte, 1));
        ++held.sent;
      }
    }
    entries.clear();
    for (auto& held : flood) entries.push_back({held.conn.handle()});
    if (platform::poll_readable(entries, milliseconds(50)) <= 0) continue;
    for (size_t i = 0; i < flood.size(); ++i) {
      if (!entries[i].readable) continue;
      // A refusal or the end: the server has let this one go.
      flood[i].conn.close();
      if (open_one(port, flood[i])) ++reopened;
    }
  }
}

size_t descriptors_of(const std::string& pid) {
  std::error_code error;
  size_t count = 0;
  for (std::filesystem::directory_iterator it("/proc/" + pid + "/fd", error), end; !error && it != end;
       it.increment(error)) {
    ++count;
  }
  return count;
}

// Opens the flood in one burst: the sockets first, then every connect at
// once from a few threads, then waits for each to be set up. False when one
// cannot be.
bool open_burst(uint16_t port, std::vector<Held>& flood) {
  std::vector<int> fds;
  for (size_t i = 0; i < flood.size(); ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    fds.push_back(fd);
    flood[i].conn = platform::Socket(fd);
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  constexpr size_t kThreads = 4;
  std::atomic<size_t> ready{0};
  std::atomic<bool> failed{false};
  std::vector<std::thread> threads;
  for (size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ++ready;
      while (ready < kThreads) {
      }
      for (size_t i = t; i < fds.size(); i += kThreads) {
        if (::connect(fds[i], reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
            errno != EINPROGRESS) {
          failed = true;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  if (failed) return false;
  const auto until = Clock::now() + std::chrono::seconds(30);
  for (const int fd : fds) {
    pollfd entry{fd, POLLOUT, 0};
    const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now()).count();
    if (left <= 0 || ::poll(&entry, 1, static_cast<int>(left)) != 1) return false;
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) return false;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  }
  return true;
}

std::string read_reply(platform::Socket& conn) {
  std::string bytes;
  char buffer[16384];
  for (;;) {
    const auto got = conn.receive_some(buffer, sizeof buffer);
    if (got <= 0) return bytes;
    bytes.append(buffer, static_cast<size_t>(got));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s PORT IDLE SLOW REQUESTS SERVER_PID\n", argv[0]);
    return 2;
  }
  const std::string server_pid = argv[5];
  const auto port = static_cast<uint16_t>(std::atoi(argv[1]));
  const int idle = std::atoi(argv[2]);
  const int slow = std::atoi(argv[3]);
  const int requests = std::atoi(argv[4]);
  platform::raise_descriptor_limit();

  std::vector<Held> flood(static_cast<size_t>(idle + slow));
  for (size_t i = 0; i < flood.size(); ++i) flood[i].slow = i >= static_cast<size_t>(idle);
  const size_t held_before = descriptors_of(server_pid);
  const auto burst_start = Clock::now();
  if (!open_burst(port, flood)) {
    std::fprintf(stderr, "could not open the flood\n");
    return 1;
  }
  // Every flood connection accepted: the server holds a descriptor for each.
  double accept_ms = -1;
  for (const auto until = burst_start + std::chrono::seconds(10); Clock::now() < until;) {
    if (descriptors_of(server_pid) >= held_before + flood.size()) {
      accept_ms = std::chrono::duration<double, std::milli>(Clock::now() - burst_start).count();
      break;
    }
    std::this_thread::sleep_for(milliseconds(1));
  }
  std::atomic<bool> stop{false};
  std::atomic<size_t> reopened{0};
  std::thread holder([&] { hold(port, flood, stop, reopened); });

  const std::string request = "GET /api/status HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
  std::vector<double> times;
  int failed = 0;
  for (int i = 0; i < requests; ++i) {
    const auto asked = Clock::now();
    auto conn = platform::connect_loopback(port, milliseconds(10000));
    bool ok = false;
    if (conn) {
      conn->set_timeouts(milliseconds(10000), milliseconds(10000));
      ok = conn->send_all(request) && read_reply(*conn).starts_with("HTTP/1.1 200 OK");
    }
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
    if (!ok) ++failed;
    // Spread the requests over the flood's own rhythm (reopening, slow bytes).
    std::this_thread::sleep_for(milliseconds(10));
  }
  stop = true;
  holder.join();

  std::sort(times.begin(), times.end());
  const auto at = [&](double q) { return times[std::min(times.size() - 1, static_cast<size_t>(q * times.size()))]; };
  std::printf("%.1f %.2f %.2f %.2f %d %zu\n", accept_ms, at(0.5), at(0.99), times.back(), failed, reopened.load());
  return 0;
}
