#pragma once
// Time seams: every timed rule reads a Clock and waits through a Sleeper, so
// tests drive time by hand.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

namespace base {

using Instant = std::chrono::steady_clock::time_point;
using Millis = std::chrono::milliseconds;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Instant now() const = 0;
  // Unix time in whole seconds; 0 when the system clock reads a time before 1970.
  virtual int64_t unix_seconds() const = 0;
};

class Sleeper {
 public:
  virtual ~Sleeper() = default;
  virtual void sleep_for(Millis duration) = 0;
};

class SystemClock final : public Clock {
 public:
  Instant now() const override { return std::chrono::steady_clock::now(); }
  int64_t unix_seconds() const override {
    auto secs = std::chrono::duration_cast<std::chrono::seconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
    return secs < 0 ? 0 : secs;
  }
};

class SystemSleeper final : public Sleeper {
 public:
  void sleep_for(Millis duration) override { std::this_thread::sleep_for(duration); }
};

const Clock& system_clock();
Sleeper& system_sleeper();

// A clock that moves only when told; its sleeper advances it instead of waiting.
class ManualClock final : public Clock, public Sleeper {
 public:
  explicit ManualClock(int64_t unix_start = 1'700'000'000) : unix_start_(unix_start) {}

  Instant now() const override {
    std::lock_guard lock(mutex_);
    return Instant{} + elapsed_;
  }
  // `unix_start` until the clock is first moved.
  int64_t unix_seconds() const override {
    std::lock_guard lock(mutex_);
    return unix_start_ + std::chrono::duration_cast<std::chrono::seconds>(elapsed_ - kStartElapsed).count();
  }
  void sleep_for(Millis duration) override { advance(duration); }

  void advance(Millis duration) {
    std::lock_guard lock(mutex_);
    elapsed_ += duration;
    slept_ += duration;
  }
  Millis total_slept() const {
    std::lock_guard lock(mutex_);
    return slept_;
  }

 private:
  // The steady time starts an hour past its epoch, so "now minus a while" stays valid.
  static constexpr std::chrono::nanoseconds kStartElapsed = std::chrono::hours(1);
  mutable std::mutex mutex_;
  int64_t unix_start_;
  std::chrono::nanoseconds elapsed_{kStartElapsed};
  Millis slept_{0};
};

}  // namespace base
