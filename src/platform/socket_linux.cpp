#include "platform/socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace platform {

namespace {

int fd_of(std::intptr_t handle) { return static_cast<int>(handle); }

std::string cause() { return std::strerror(errno); }

sockaddr_in loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

timeval to_timeval(std::chrono::milliseconds duration) {
  timeval value{};
  value.tv_sec = static_cast<time_t>(duration.count() / 1000);
  value.tv_usec = static_cast<suseconds_t>((duration.count() % 1000) * 1000);
  return value;
}

}  // namespace

bool Socket::set_timeouts(std::chrono::milliseconds receive, std::chrono::milliseconds send) {
  if (!valid()) return false;
  const timeval rcv = to_timeval(receive);
  const timeval snd = to_timeval(send);
  return setsockopt(fd_of(handle_), SOL_SOCKET, SO_RCVTIMEO, &rcv, sizeof rcv) == 0 &&
         setsockopt(fd_of(handle_), SOL_SOCKET, SO_SNDTIMEO, &snd, sizeof snd) == 0;
}

std::ptrdiff_t Socket::receive_some(char* buffer, std::size_t capacity) {
  if (!valid()) return -1;
  for (;;) {
    const ssize_t got = ::recv(fd_of(handle_), buffer, capacity, 0);
    if (got >= 0) return got;
    if (errno != EINTR) return -1;
  }
}

bool Socket::send_all(std::string_view bytes) {
  if (!valid()) return false;
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd_of(handle_), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

void Socket::shutdown_send() {
  if (valid()) ::shutdown(fd_of(handle_), SHUT_WR);
}

void Socket::close() {
  if (valid()) ::close(fd_of(release()));
}

base::Result<Listener> Listener::bind_loopback(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return base::err("创建监听套接字失败: " + cause());
  // Lets a restarted program take its port back while old connections linger
  // in TIME_WAIT; it does not allow two live listeners on one port.
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address = loopback(port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 128) != 0) {
    std::string why = cause();
    ::close(fd);
    return base::err("监听 127.0.0.1:" + std::to_string(port) + " 失败: " + why);
  }
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  Listener listener;
  listener.handle_ = fd;
  listener.port_ = ntohs(address.sin_port);
  return listener;
}

base::Result<Socket> Listener::accept() {
  if (!valid()) return base::err("接受连接失败: 未在监听");
  for (;;) {
    const int fd = ::accept4(fd_of(handle_), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) return Socket(fd);
    if (errno != EINTR) return base::err("接受连接失败: " + cause());
  }
}

void Listener::close() {
  if (valid()) {
    ::close(fd_of(handle_));
    handle_ = kInvalid;
  }
}

base::Result<Socket> connect_loopback(uint16_t port, std::chrono::milliseconds timeout) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return base::err("连接失败: " + cause());
  Socket socket(fd);
  const int flags = fcntl(fd, F_GETFL, 0);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  sockaddr_in address = loopback(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (errno != EINPROGRESS) return base::err("连接失败: " + cause());
    pollfd waiter{fd, POLLOUT, 0};
    const int ready = ::poll(&waiter, 1, timeout.count() > 0 ? static_cast<int>(timeout.count()) : -1);
    if (ready <= 0) return base::err("连接失败: 超时");
    int error = 0;
    socklen_t length = sizeof error;
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
    if (error != 0) return base::err(std::string("连接失败: ") + std::strerror(error));
  }
  fcntl(fd, F_SETFL, flags);
  return socket;
}

}  // namespace platform
