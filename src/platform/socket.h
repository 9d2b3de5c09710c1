#pragma once
// Blocking TCP sockets on the loopback interface: a listener for the panel
// server and the connections it accepts (plus an outgoing connect, used by
// the second-instance request and by tests).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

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
  // Sends every byte; false when any part could not be sent.
  bool send_all(std::string_view bytes);
  // Ends the sending direction; the peer reads end of stream.
  void shutdown_send();
  void close();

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
  void close();

 private:
  static constexpr std::intptr_t kInvalid = -1;
  std::intptr_t handle_ = kInvalid;
  uint16_t port_ = 0;
};

// Connects to 127.0.0.1:port within `timeout` (zero: the system's limit).
base::Result<Socket> connect_loopback(uint16_t port, std::chrono::milliseconds timeout);

}  // namespace platform
