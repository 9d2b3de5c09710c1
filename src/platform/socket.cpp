// The parts of the loopback sockets that do not depend on the system.

#include "platform/socket.h"

namespace platform {

Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = other.release();
  }
  return *this;
}

Listener& Listener::operator=(Listener&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, kInvalid);
    port_ = other.port_;
  }
  return *this;
}

Waker& Waker::operator=(Waker&& other) noexcept {
  if (this != &other) {
    close();
    read_ = std::exchange(other.read_, kInvalid);
    write_ = std::exchange(other.write_, kInvalid);
  }
  return *this;
}

ReadinessSet::ReadinessSet(ReadinessSet&& other) noexcept : state_(std::exchange(other.state_, nullptr)) {}

ReadinessSet& ReadinessSet::operator=(ReadinessSet&& other) noexcept {
  if (this != &other) {
    this->~ReadinessSet();
    state_ = std::exchange(other.state_, nullptr);
  }
  return *this;
}

}  // namespace platform
