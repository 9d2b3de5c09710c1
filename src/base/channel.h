#pragma once
// Multi-producer channels. A receiver sees Disconnected once every sender is
// gone and the queue is drained; a send fails once the receiver is gone.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace base {

enum class RecvStatus { Value, Timeout, Disconnected };

template <class T>
struct Received {
  RecvStatus status = RecvStatus::Timeout;
  std::optional<T> value;
  bool has_value() const { return status == RecvStatus::Value; }
};

namespace detail {

template <class T>
struct ChannelCore {
  std::mutex mutex;
  std::condition_variable readable;
  std::condition_variable writable;
  std::deque<T> queue;
  size_t capacity = 0;  // 0: unbounded
  size_t senders = 0;
  bool receiver_alive = true;
};

}  // namespace detail

template <class T>
class Sender {
 public:
  Sender() = default;
  explicit Sender(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) { attach(); }
  Sender(const Sender& other) : core_(other.core_) { attach(); }
  Sender(Sender&& other) noexcept : core_(std::move(other.core_)) {}
  Sender& operator=(Sender other) noexcept {
    std::swap(core_, other.core_);
    return *this;
  }
  ~Sender() { detach(); }

  // False when the receiver is gone (the value is dropped). On a bounded
  // channel this waits for room.
  bool send(T value) const {
    if (!core_) return false;
    std::unique_lock lock(core_->mutex);
    if (core_->capacity > 0) {
      core_->writable.wait(lock, [&] {
        return !core_->receiver_alive || core_->queue.size() < core_->capacity;
      });
    }
    if (!core_->receiver_alive) return false;
    core_->queue.push_back(std::move(value));
    core_->readable.notify_one();
    return true;
  }

  // Like send, but never waits: false as well when a bounded channel is full.
  bool try_send(T value) const {
    if (!core_) return false;
    std::lock_guard lock(core_->mutex);
    if (!core_->receiver_alive) return false;
    if (core_->capacity > 0 && core_->queue.size() >= core_->capacity) return false;
    core_->queue.push_back(std::move(value));
    core_->readable.notify_one();
    return true;
  }

  bool valid() const { return core_ != nullptr; }

 private:
  void attach() {
    if (!core_) return;
    std::lock_guard lock(core_->mutex);
    ++core_->senders;
  }
  void detach() {
    if (!core_) return;
    {
      std::lock_guard lock(core_->mutex);
      if (--core_->senders == 0) core_->readable.notify_all();
    }
    // Only after unlocking: this may be the last reference to the core and its mutex.
    core_.reset();
  }

  std::shared_ptr<detail::ChannelCore<T>> core_;
};

template <class T>
class Receiver {
 public:
  Receiver() = default;
  explicit Receiver(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) {}
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    close();
    core_ = std::move(other.core_);
    return *this;
  }
  ~Receiver() { close(); }

  Received<T> try_recv() {
    std::unique_lock lock(core_->mutex);
    return take(lock);
  }

  Received<T> recv_timeout(std::chrono::milliseconds timeout) {
    std::unique_lock lock(core_->mutex);
    core_->readable.wait_for(lock, timeout, [&] { return !core_->queue.empty() || core_->senders == 0; });
    return take(lock);
  }

  // Blocks until a value arrives or every sender is gone.
  Received<T> recv() {
    std::unique_lock lock(core_->mutex);
    core_->readable.wait(lock, [&] { return !core_->queue.empty() || core_->senders == 0; });
    return take(lock);
  }

 private:
  Received<T> take(std::unique_lock<std::mutex>&) {
    Received<T> out;
    if (!core_->queue.empty()) {
      out.status = RecvStatus::Value;
      out.value = std::move(core_->queue.front());
      core_->queue.pop_front();
      core_->writable.notify_one();
    } else {
      out.status = core_->senders == 0 ? RecvStatus::Disconnected : RecvStatus::Timeout;
    }
    return out;
  }

  void close() {
    if (!core_) return;
    std::lock_guard lock(core_->mutex);
    core_->receiver_alive = false;
    core_->queue.clear();
    core_->writable.notify_all();
  }

  std::shared_ptr<detail::ChannelCore<T>> core_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> channel() {
  auto core = std::make_shared<detail::ChannelCore<T>>();
  return {Sender<T>(core), Receiver<T>(core)};
}

// A channel holding at most `capacity` values (the start-up ready signal uses one slot).
template <class T>
std::pair<Sender<T>, Receiver<T>> bounded_channel(size_t capacity) {
  auto core = std::make_shared<detail::ChannelCore<T>>();
  core->capacity = capacity == 0 ? 1 : capacity;
  return {Sender<T>(core), Receiver<T>(core)};
}

}  // namespace base
