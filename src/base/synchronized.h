#pragma once
// Shared state behind a lock that is reached only inside a call holding it:
// `cell.with_lock([](T& value) { ... })`. Nothing hands out a reference that
// outlives the lock, so no caller can forget to take it.
//
// Synchronized<T>             a plain mutex.
// Synchronized<T, std::shared_mutex>
//                             also with_shared_lock for readers that only look.
// Poisonable<T>               a failure (an exception) inside a locked call
//                             poisons the value for good: later calls skip it.
// ThreadChecker               asserts in debug builds that an object stays on
//                             the thread that first used it; free in release.

#include <cassert>
#include <concepts>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <thread>
#include <type_traits>
#include <utility>

namespace base {

template <class T, class Mutex = std::mutex>
class Synchronized {
 public:
  Synchronized() = default;
  explicit Synchronized(T initial) : value_(std::move(initial)) {}
  Synchronized(const Synchronized&) = delete;
  Synchronized& operator=(const Synchronized&) = delete;

  // Runs `fn(value)` under the exclusive lock and gives back what it returns.
  template <class Fn>
  decltype(auto) with_lock(Fn&& fn) {
    std::lock_guard lock(mutex_);
    return std::invoke(std::forward<Fn>(fn), value_);
  }
  template <class Fn>
  decltype(auto) with_lock(Fn&& fn) const {
    std::lock_guard lock(mutex_);
    return std::invoke(std::forward<Fn>(fn), std::as_const(value_));
  }

  // Runs `fn(const value&)` under a shared lock, beside other readers.
  template <class Fn>
    requires std::same_as<Mutex, std::shared_mutex>
  decltype(auto) with_shared_lock(Fn&& fn) const {
    std::shared_lock lock(mutex_);
    return std::invoke(std::forward<Fn>(fn), std::as_const(value_));
  }

  // A copy taken under the lock (a shared one where readers may share).
  T copy() const {
    if constexpr (std::same_as<Mutex, std::shared_mutex>) {
      return with_shared_lock([](const T& value) { return value; });
    } else {
      return with_lock([](const T& value) { return value; });
    }
  }

  // Replaces the value under the lock.
  void set(T value) {
    with_lock([&](T& held) { held = std::move(value); });
  }

  // Whether some thread holds the lock right now (for tests that check a
  // lock is not held across a slow step).
  bool is_locked() const {
    if (!mutex_.try_lock()) return true;
    mutex_.unlock();
    return false;
  }

 private:
  mutable Mutex mutex_;
  T value_{};
};

// A value that a failed change leaves untrusted: once a locked call has
// thrown, every later call is skipped.
template <class T>
class Poisonable {
 public:
  // Runs `fn(value)` under the lock; false (and `fn` not run) when poisoned.
  // An exception from `fn` poisons the value and goes on to the caller.
  template <class Fn>
  bool with_lock(Fn&& fn) {
    return cell_.with_lock([&](Held& held) {
      if (held.poisoned) return false;
      try {
        std::invoke(std::forward<Fn>(fn), held.value);
      } catch (...) {
        held.poisoned = true;
        throw;
      }
      return true;
    });
  }

  bool poisoned() const {
    return cell_.with_lock([](const Held& held) { return held.poisoned; });
  }
  // As if a holder of the lock had failed half-way through a change.
  void poison() {
    cell_.with_lock([](Held& held) { held.poisoned = true; });
  }
  bool is_locked() const { return cell_.is_locked(); }

 private:
  struct Held {
    T value{};
    bool poisoned = false;
  };
  Synchronized<Held> cell_;
};

// Checks that an object is used from one thread only: the thread of its first
// check, or the one it is bound to. The check is an assertion, gone in release
// builds (NDEBUG), where the checker holds nothing.
class ThreadChecker {
 public:
  // Asserts that the caller is on the owning thread.
  void check() const { assert(on_owning_thread()); }

#ifdef NDEBUG
  bool on_owning_thread() const { return true; }
  void bind_to_current_thread() {}
#else
  // True on the owning thread; the first thread to ask becomes the owner.
  bool on_owning_thread() const {
    std::lock_guard lock(mutex_);
    if (!owner_) owner_ = std::this_thread::get_id();
    return *owner_ == std::this_thread::get_id();
  }
  // Hands the object to the calling thread (a state built on one thread and
  // then run on another).
  void bind_to_current_thread() {
    std::lock_guard lock(mutex_);
    owner_ = std::this_thread::get_id();
  }

 private:
  mutable std::mutex mutex_;
  mutable std::optional<std::thread::id> owner_;
#endif
};

}  // namespace base
