#include "platform/socket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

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

std::ptrdiff_t Socket::receive_now(char* buffer, std::size_t capacity) {
  if (!valid()) return -1;
  for (;;) {
    const ssize_t got = ::recv(fd_of(handle_), buffer, capacity, MSG_DONTWAIT);
    if (got >= 0) return got;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return kNothingYet;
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
  // The longest queue the system allows: a burst of connections waits there
  // for the server instead of being turned away to try again a second later.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, SOMAXCONN) != 0) {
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

base::Result<std::optional<Socket>> Listener::accept_waiting() {
  if (!valid()) return base::err("接受连接失败: 未在监听");
  // Only this call reads the flag: the blocking accept() waits in accept4 itself.
  const int flags = fcntl(fd_of(handle_), F_GETFL, 0);
  if (!(flags & O_NONBLOCK)) fcntl(fd_of(handle_), F_SETFL, flags | O_NONBLOCK);
  for (;;) {
    const int fd = ::accept4(fd_of(handle_), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) return std::optional<Socket>(Socket(fd));
    if (errno == EAGAIN || errno == EWOULDBLOCK) return std::optional<Socket>();
    // A connection that was reset while it waited: take the next one.
    if (errno == EINTR || errno == ECONNABORTED) continue;
    return base::err("接受连接失败: " + cause());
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

int poll_readable(std::span<PollEntry> entries, std::chrono::milliseconds timeout) {
  thread_local std::vector<pollfd> waiting;
  waiting.resize(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    waiting[i] = pollfd{fd_of(entries[i].handle), POLLIN, 0};
  }
  const int limit = timeout.count() < 0 ? -1 : static_cast<int>(std::min<long long>(timeout.count(), 1 << 30));
  const int ready = ::poll(waiting.data(), waiting.size(), limit);
  if (ready < 0) return errno == EINTR ? 0 : -1;
  int marked = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i].readable = (waiting[i].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
    marked += entries[i].readable ? 1 : 0;
  }
  return marked;
}

struct ReadinessSet::State {
  int epoll = -1;
  std::vector<epoll_event> events;
};

ReadinessSet::~ReadinessSet() {
  if (!state_) return;
  ::close(state_->epoll);
  delete std::exchange(state_, nullptr);
}

base::Result<ReadinessSet> ReadinessSet::create() {
  const int epoll = ::epoll_create1(EPOLL_CLOEXEC);
  if (epoll < 0) return base::err("创建就绪等待失败: " + cause());
  ReadinessSet set;
  set.state_ = new State{epoll, std::vector<epoll_event>(256)};
  return set;
}

bool ReadinessSet::add(std::intptr_t handle, std::uint64_t token) {
  epoll_event event{};
  event.events = EPOLLIN | EPOLLRDHUP;
  event.data.u64 = token;
  return state_ && ::epoll_ctl(state_->epoll, EPOLL_CTL_ADD, fd_of(handle), &event) == 0;
}

void ReadinessSet::remove(std::intptr_t handle) {
  if (state_) ::epoll_ctl(state_->epoll, EPOLL_CTL_DEL, fd_of(handle), nullptr);
}

int ReadinessSet::wait(std::vector<std::uint64_t>& ready, std::chrono::milliseconds timeout) {
  ready.clear();
  if (!state_) return -1;
  const int limit = timeout.count() < 0 ? -1 : static_cast<int>(std::min<long long>(timeout.count(), 1 << 30));
  const int count = ::epoll_wait(state_->epoll, state_->events.data(), static_cast<int>(state_->events.size()), limit);
  if (count < 0) return errno == EINTR ? 0 : -1;
  for (int i = 0; i < count; ++i) ready.push_back(state_->events[i].data.u64);
  return count;
}

base::Result<Waker> Waker::create() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return base::err("创建唤醒管道失败: " + cause());
  Waker waker;
  waker.read_ = ends[0];
  waker.write_ = ends[1];
  return waker;
}

void Waker::wake() {
  if (write_ == kInvalid) return;
  const char byte = 1;
  // A full pipe is already readable, which is all a wake needs.
  while (::write(fd_of(write_), &byte, 1) < 0 && errno == EINTR) {
  }
}

void Waker::clear() {
  if (read_ == kInvalid) return;
  char scratch[256];
  while (::read(fd_of(read_), scratch, sizeof scratch) > 0) {
  }
}

void Waker::close() {
  if (read_ != kInvalid) ::close(fd_of(std::exchange(read_, kInvalid)));
  if (write_ != kInvalid) ::close(fd_of(std::exchange(write_, kInvalid)));
}

std::size_t raise_descriptor_limit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  return limit.rlim_cur == RLIM_INFINITY ? static_cast<std::size_t>(1) << 20 : static_cast<std::size_t>(limit.rlim_cur);
}

}  // namespace platform
