// Winsock implementation of the loopback sockets, with the behaviour of the
// POSIX one: blocking calls, per-call time-outs, one listener per port.

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <climits>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/socket.h"
#include "platform/wide_text_win32.h"

namespace platform {

namespace {

SOCKET socket_of(std::intptr_t handle) { return static_cast<SOCKET>(handle); }
std::intptr_t handle_of(SOCKET socket) { return static_cast<std::intptr_t>(socket); }

// Winsock stays started for the life of the process.
bool start_winsock() {
  static std::once_flag once;
  static bool started = false;
  std::call_once(once, [] {
    WSADATA data;
    started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  });
  return started;
}

std::string cause() { return system_error_text(static_cast<unsigned long>(WSAGetLastError())); }

sockaddr_in loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Not inherited by the programs this process starts.
SOCKET new_tcp_socket() {
  if (!start_winsock()) return INVALID_SOCKET;
  return WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
}

bool set_blocking(SOCKET socket, bool blocking) {
  u_long non_blocking = blocking ? 0 : 1;
  return ioctlsocket(socket, FIONBIO, &non_blocking) == 0;
}

}  // namespace

bool Socket::set_timeouts(std::chrono::milliseconds receive, std::chrono::milliseconds send) {
  if (!valid()) return false;
  const DWORD rcv = static_cast<DWORD>(receive.count());
  const DWORD snd = static_cast<DWORD>(send.count());
  return setsockopt(socket_of(handle_), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&rcv), sizeof rcv) == 0 &&
         setsockopt(socket_of(handle_), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&snd), sizeof snd) == 0;
}

std::ptrdiff_t Socket::receive_some(char* buffer, std::size_t capacity) {
  if (!valid()) return -1;
  const int length = capacity > INT_MAX ? INT_MAX : static_cast<int>(capacity);
  for (;;) {
    const int got = ::recv(socket_of(handle_), buffer, length, 0);
    if (got >= 0) return got;
    if (WSAGetLastError() != WSAEINTR) return -1;
  }
}

std::ptrdiff_t Socket::receive_now(char* buffer, std::size_t capacity) {
  if (!valid()) return -1;
  // Winsock has no per-call flag for this: the socket is non-blocking for
  // the one call only.
  const SOCKET socket = socket_of(handle_);
  if (!set_blocking(socket, false)) return -1;
  const int length = capacity > INT_MAX ? INT_MAX : static_cast<int>(capacity);
  std::ptrdiff_t result;
  for (;;) {
    const int got = ::recv(socket, buffer, length, 0);
    if (got >= 0) {
      result = got;
      break;
    }
    const int error = WSAGetLastError();
    if (error == WSAEINTR) continue;
    result = error == WSAEWOULDBLOCK ? kNothingYet : -1;
    break;
  }
  set_blocking(socket, true);
  return result;
}

bool Socket::send_all(std::string_view bytes) {
  if (!valid()) return false;
  while (!bytes.empty()) {
    const int length = bytes.size() > INT_MAX ? INT_MAX : static_cast<int>(bytes.size());
    const int sent = ::send(socket_of(handle_), bytes.data(), length, 0);
    if (sent == SOCKET_ERROR) {
      if (WSAGetLastError() == WSAEINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

void Socket::shutdown_send() {
  if (valid()) ::shutdown(socket_of(handle_), SD_SEND);
}

void Socket::close() {
  if (valid()) ::closesocket(socket_of(release()));
}

base::Result<Listener> Listener::bind_loopback(uint16_t port) {
  const SOCKET socket = new_tcp_socket();
  if (socket == INVALID_SOCKET) return base::err("创建监听套接字失败: " + cause());
  // No SO_REUSEADDR: on Windows it would let a second listener take a live port.
  sockaddr_in address = loopback(port);
  // The longest queue the system allows: a burst of connections waits there
  // for the server instead of being turned away to try again a second later.
  if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(socket, SOMAXCONN) != 0) {
    std::string why = cause();
    ::closesocket(socket);
    return base::err("监听 127.0.0.1:" + std::to_string(port) + " 失败: " + why);
  }
  int length = sizeof address;
  getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
  Listener listener;
  listener.handle_ = handle_of(socket);
  listener.port_ = ntohs(address.sin_port);
  return listener;
}

base::Result<Socket> Listener::accept() {
  if (!valid()) return base::err("接受连接失败: 未在监听");
  for (;;) {
    const SOCKET socket = ::accept(socket_of(handle_), nullptr, nullptr);
    if (socket != INVALID_SOCKET) {
      SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
      return Socket(handle_of(socket));
    }
    if (WSAGetLastError() != WSAEINTR) return base::err("接受连接失败: " + cause());
  }
}

base::Result<std::optional<Socket>> Listener::accept_waiting() {
  if (!valid()) return base::err("接受连接失败: 未在监听");
  const SOCKET listener = socket_of(handle_);
  if (!set_blocking(listener, false)) return base::err("接受连接失败: " + cause());
  for (;;) {
    const SOCKET socket = ::accept(listener, nullptr, nullptr);
    if (socket != INVALID_SOCKET) {
      // An accepted socket inherits the listener's non-blocking mode.
      set_blocking(socket, true);
      SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
      set_blocking(listener, true);
      return std::optional<Socket>(Socket(handle_of(socket)));
    }
    const int error = WSAGetLastError();
    if (error == WSAEINTR || error == WSAECONNRESET) continue;
    set_blocking(listener, true);
    if (error == WSAEWOULDBLOCK) return std::optional<Socket>();
    return base::err("接受连接失败: " + system_error_text(static_cast<unsigned long>(error)));
  }
}

void Listener::close() {
  if (valid()) {
    ::closesocket(socket_of(handle_));
    handle_ = kInvalid;
  }
}

base::Result<Socket> connect_loopback(uint16_t port, std::chrono::milliseconds timeout) {
  const SOCKET raw = new_tcp_socket();
  if (raw == INVALID_SOCKET) return base::err("连接失败: " + cause());
  Socket socket(handle_of(raw));
  set_blocking(raw, false);
  sockaddr_in address = loopback(port);
  if (::connect(raw, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (WSAGetLastError() != WSAEWOULDBLOCK) return base::err("连接失败: " + cause());
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(raw, &writable);
    FD_SET(raw, &failed);
    timeval limit{};
    limit.tv_sec = static_cast<long>(timeout.count() / 1000);
    limit.tv_usec = static_cast<long>((timeout.count() % 1000) * 1000);
    const int ready = ::select(0, nullptr, &writable, &failed, timeout.count() > 0 ? &limit : nullptr);
    if (ready <= 0) return base::err("连接失败: 超时");
    int error = 0;
    int length = sizeof error;
    getsockopt(raw, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length);
    if (error != 0 || FD_ISSET(raw, &failed)) {
      return base::err("连接失败: " + system_error_text(static_cast<unsigned long>(error ? error : WSAECONNREFUSED)));
    }
  }
  set_blocking(raw, true);
  return socket;
}

int poll_readable(std::span<PollEntry> entries, std::chrono::milliseconds timeout) {
  thread_local std::vector<WSAPOLLFD> waiting;
  waiting.resize(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    waiting[i] = WSAPOLLFD{socket_of(entries[i].handle), POLLRDNORM, 0};
  }
  const INT limit = timeout.count() < 0 ? -1 : static_cast<INT>(std::min<long long>(timeout.count(), 1 << 30));
  if (waiting.empty()) {
    Sleep(limit < 0 ? INFINITE : static_cast<DWORD>(limit));
    return 0;
  }
  const int ready = WSAPoll(waiting.data(), static_cast<ULONG>(waiting.size()), limit);
  if (ready == SOCKET_ERROR) return WSAGetLastError() == WSAEINTR ? 0 : -1;
  int marked = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i].readable = (waiting[i].revents & (POLLRDNORM | POLLHUP | POLLERR | POLLNVAL)) != 0;
    marked += entries[i].readable ? 1 : 0;
  }
  return marked;
}

struct ReadinessSet::State {
  std::vector<WSAPOLLFD> watched;
  std::vector<std::uint64_t> tokens;
  std::unordered_map<SOCKET, size_t> index;
};

ReadinessSet::~ReadinessSet() { delete std::exchange(state_, nullptr); }

base::Result<ReadinessSet> ReadinessSet::create() {
  if (!start_winsock()) return base::err("创建就绪等待失败: " + cause());
  ReadinessSet set;
  set.state_ = new State;
  return set;
}

bool ReadinessSet::add(std::intptr_t handle, std::uint64_t token) {
  if (!state_ || state_->index.contains(socket_of(handle))) return false;
  state_->index.emplace(socket_of(handle), state_->watched.size());
  state_->watched.push_back(WSAPOLLFD{socket_of(handle), POLLRDNORM, 0});
  state_->tokens.push_back(token);
  return true;
}

void ReadinessSet::remove(std::intptr_t handle) {
  if (!state_) return;
  const auto found = state_->index.find(socket_of(handle));
  if (found == state_->index.end()) return;
  const size_t at = found->second;
  state_->index.erase(found);
  const size_t last = state_->watched.size() - 1;
  if (at != last) {
    state_->watched[at] = state_->watched[last];
    state_->tokens[at] = state_->tokens[last];
    state_->index[state_->watched[at].fd] = at;
  }
  state_->watched.pop_back();
  state_->tokens.pop_back();
}

int ReadinessSet::wait(std::vector<std::uint64_t>& ready, std::chrono::milliseconds timeout) {
  ready.clear();
  if (!state_) return -1;
  const INT limit = timeout.count() < 0 ? -1 : static_cast<INT>(std::min<long long>(timeout.count(), 1 << 30));
  if (state_->watched.empty()) {
    Sleep(limit < 0 ? INFINITE : static_cast<DWORD>(limit));
    return 0;
  }
  const int count = WSAPoll(state_->watched.data(), static_cast<ULONG>(state_->watched.size()), limit);
  if (count == SOCKET_ERROR) return WSAGetLastError() == WSAEINTR ? 0 : -1;
  for (size_t i = 0; i < state_->watched.size(); ++i) {
    if (state_->watched[i].revents & (POLLRDNORM | POLLHUP | POLLERR | POLLNVAL)) ready.push_back(state_->tokens[i]);
    state_->watched[i].revents = 0;
  }
  return static_cast<int>(ready.size());
}

// A UDP socket connected to itself: a byte sent to it makes it readable,
// which WSAPoll can watch beside the TCP sockets (it cannot watch a pipe or an event).
base::Result<Waker> Waker::create() {
  if (!start_winsock()) return base::err("创建唤醒套接字失败: " + cause());
  const SOCKET socket = WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (socket == INVALID_SOCKET) return base::err("创建唤醒套接字失败: " + cause());
  sockaddr_in address = loopback(0);
  int length = sizeof address;
  if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || !set_blocking(socket, false)) {
    std::string why = cause();
    ::closesocket(socket);
    return base::err("创建唤醒套接字失败: " + why);
  }
  Waker waker;
  waker.read_ = handle_of(socket);
  waker.write_ = handle_of(socket);
  return waker;
}

void Waker::wake() {
  if (write_ == kInvalid) return;
  const char byte = 1;
  ::send(socket_of(write_), &byte, 1, 0);  // a full queue is already readable
}

void Waker::clear() {
  if (read_ == kInvalid) return;
  char scratch[64];
  while (::recv(socket_of(read_), scratch, sizeof scratch, 0) > 0) {
  }
}

void Waker::close() {
  if (read_ != kInvalid) ::closesocket(socket_of(read_));
  read_ = kInvalid;
  write_ = kInvalid;
}

std::size_t raise_descriptor_limit() { return 16384; }

}  // namespace platform
