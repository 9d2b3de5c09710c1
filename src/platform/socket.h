#pragma once
// Blocking TCP sockets on the loopback interface: a listener for the panel
// server and the connections it accepts (plus an outgoing connect, used by
// the second-instance request and by tests), and the readiness wait that lets
// one thread watch many of them.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace platform {

// Owns one connected socket; closing happens on destruction at the latest.
class Socket {
 public:
  Socket() = default;
  explicit Socket(std::intptr_t handle) : handle_(handle) {}
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  Socket(Socket&& other) noexcept : handle_(other.release()) {}
  Socket& operator=(Socket&& other) noexcept;
  ~Socket() { close(); }

  bool valid() const { return handle_ != kInvalid; }

  // A zero duration means no limit. A receive or send that hits its limit fails.
  bool set_timeouts(std::chrono::milliseconds receive, std::chrono::milliseconds send);

  // One receive call: the number of bytes delivered (0 when the peer closed),
  // or -1 on an error or a time-out.
  std::ptrdiff_t receive_some(char* buffer, std::size_t capacity);
  // One receive that never waits: as receive_some, or kNothingYet when no
  // byte has arrived.
  static constexpr std::ptrdiff_t kNothingYet = -2;
  std::ptrdiff_t receive_now(char* buffer, std::size_t capacity);
  // Sends every byte; false when any part could not be sent.
  bool send_all(std::string_view bytes);
  // Ends the sending direction; the peer reads end of stream.
  void shutdown_send();
  void close();

  std::intptr_t handle() const { return handle_; }
  std::intptr_t release() {
    std::intptr_t handle = handle_;
    handle_ = kInvalid;
    return handle;
  }

 private:
  static constexpr std::intptr_t kInvalid = -1;
  std::intptr_t handle_ = kInvalid;
};

class Listener {
 public:
  Listener() = default;
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  Listener(Listener&& other) noexcept : handle_(std::exchange(other.handle_, kInvalid)), port_(other.port_) {}
  Listener& operator=(Listener&& other) noexcept;
  ~Listener() { close(); }

  // Listens on 127.0.0.1 only; port 0 picks a free port (see port()).
  static base::Result<Listener> bind_loopback(uint16_t port);

  bool valid() const { return handle_ != kInvalid; }
  uint16_t port() const { return port_; }
  // Waits for the next connection.
  base::Result<Socket> accept();
  // Takes a connection that is already waiting, without waiting for one:
  // nothing when none is. The connection itself blocks as accept()'s do.
  base::Result<std::optional<Socket>> accept_waiting();
  void close();
  std::intptr_t handle() const { return handle_; }

 private:
  static constexpr std::intptr_t kInvalid = -1;
  std::intptr_t handle_ = kInvalid;
  uint16_t port_ = 0;
};

// Connects to 127.0.0.1:port within `timeout` (zero: the system's limit).
base::Result<Socket> connect_loopback(uint16_t port, std::chrono::milliseconds timeout);

// One socket (or waker) handle to watch; `readable` is set when a receive or
// accept would not wait: bytes, a waiting connection, the peer's end or an error.
struct PollEntry {
  std::intptr_t handle = -1;
  bool readable = false;
};

// Waits until at least one entry is readable or `timeout` has passed (a
// negative timeout waits without limit); marks the readable entries and gives
// how many there are, 0 on time-out or interruption, -1 on an error.
int poll_readable(std::span<PollEntry> entries, std::chrono::milliseconds timeout);

// Sockets watched for reading over many waits, each registered once, so a
// wait costs what is ready rather than what is watched (epoll on Linux;
// WSAPoll over the kept set on Windows).
class ReadinessSet {
 public:
  ReadinessSet() = default;
  ReadinessSet(const ReadinessSet&) = delete;
  ReadinessSet& operator=(const ReadinessSet&) = delete;
  ReadinessSet(ReadinessSet&& other) noexcept;
  ReadinessSet& operator=(ReadinessSet&& other) noexcept;
  ~ReadinessSet();

  static base::Result<ReadinessSet> create();
  // Watches `handle` until remove(); a wait names it by `token`.
  bool add(std::intptr_t handle, std::uint64_t token);
  // Before the handle is closed.
  void remove(std::intptr_t handle);
  // Waits as poll_readable does, then gives the tokens of the readable
  // handles in `ready` (emptied first): their count, 0 on time-out or
  // interruption, -1 on an error.
  int wait(std::vector<std::uint64_t>& ready, std::chrono::milliseconds timeout);

 private:
  struct State;
  State* state_ = nullptr;
};

// Ends a poll_readable wait from another thread: its handle, watched with the
// sockets, turns readable on wake() and stays so until clear().
class Waker {
 public:
  Waker() = default;
  Waker(const Waker&) = delete;
  Waker& operator=(const Waker&) = delete;
  Waker(Waker&& other) noexcept
      : read_(std::exchange(other.read_, kInvalid)), write_(std::exchange(other.write_, kInvalid)) {}
  Waker& operator=(Waker&& other) noexcept;
  ~Waker() { close(); }

  static base::Result<Waker> create();
  std::intptr_t handle() const { return read_; }
  // Safe from any thread; never waits.
  void wake();
  void clear();

 private:
  void close();
  static constexpr std::intptr_t kInvalid = -1;
  std::intptr_t read_ = kInvalid;
  std::intptr_t write_ = kInvalid;
};

// Raises this process's limit on open descriptors to the most it may have and
// gives the limit now in force (on Windows, where sockets have no such limit,
// a fixed number the server stays under).
std::size_t raise_descriptor_limit();

}  // namespace platform
