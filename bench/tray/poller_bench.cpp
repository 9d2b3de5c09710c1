// Runs the real hotkey poller with the X key reader for a while (60 s unless
// told otherwise) with nothing pressed and reports the CPU time its thread
// used, as a share of one core. Target: under 0.1 %. Beside it a thread that
// only sleeps the same 25 ms steps shows what the waking alone costs on this
// machine at this moment.

#include <time.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>

#include "tray/hotkeys.h"

namespace {

struct Stop {};

// Sleeps like the system, and ends the poller's loop once the time is up.
class TimedSleeper final : public base::Sleeper {
 public:
  explicit TimedSleeper(std::chrono::steady_clock::time_point end) : end_(end) {}
  void sleep_for(base::Millis duration) override {
    if (std::chrono::steady_clock::now() >= end_) throw Stop{};
    base::system_sleeper().sleep_for(duration);
    ++passes;
  }
  long passes = 0;

 private:
  std::chrono::steady_clock::time_point end_;
};

double thread_cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  auto reader = tray::open_key_state_reader();
  if (!reader.ok()) {
    std::fprintf(stderr, "%s\n", reader.error().c_str());
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  TimedSleeper sleeper(start + std::chrono::seconds(seconds));
  std::atomic<bool> done{false};
  double idle_cpu = 0;
  std::thread idle([&] {
    const double before = thread_cpu_seconds();
    while (!done) base::system_sleeper().sleep_for(tray::kHotkeyPeriod);
    idle_cpu = thread_cpu_seconds() - before;
  });
  const double cpu_before = thread_cpu_seconds();
  try {
    tray::run_hotkey_poller(**reader, base::system_clock(), sleeper);
  } catch (const Stop&) {
  }
  const double cpu = thread_cpu_seconds() - cpu_before;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  done = true;
  idle.join();
  std::printf("hotkey poller, nothing pressed: %ld passes in %.1f s, %.1f ms CPU = %.4f %% of one core (target < 0.1 %%)\n",
              sleeper.passes, wall, cpu * 1e3, 100.0 * cpu / wall);
  std::printf("a thread that only sleeps 25 ms steps, beside it: %.1f ms CPU = %.4f %% of one core\n", idle_cpu * 1e3,
              100.0 * idle_cpu / wall);
  return 0;
}
