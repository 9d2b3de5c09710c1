#pragma once
// A sleeper that records every wait instead of waiting (safe across threads).

#include <algorithm>
#include <mutex>
#include <vector>

#include "base/clock.h"

namespace sgp::testing {

class RecordingSleeper final : public base::Sleeper {
 public:
  void sleep_for(base::Millis duration) override {
    std::lock_guard lock(mutex_);
    slept_.push_back(duration.count());
  }
  // The waits as a multiset, in milliseconds.
  std::vector<long long> sorted() const {
    std::lock_guard lock(mutex_);
    auto out = slept_;
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<long long> slept_;
};

}  // namespace sgp::testing
