// Runs the real hotkey reader for a while (60 s unless told otherwise) with
// nothing pressed and reports the CPU time its thread used, as a share of
// one core: first on the X server's raw key events (what runs where the
// server has XInput 2), then the 25 ms poller that stands in where it has
// not. Target: under 0.1 %. Beside the poller a thread that only sleeps the
// same 25 ms steps shows what the waking alone costs on this machine at this
// moment.

#include <time.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>

#include "tray/hotkeys.h"
#include "tray/key_state_linux.h"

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
  if (tray::KeyEventSource* events = (*reader)->events()) {
    double cpu = 0;
    const auto begun = std::chrono::steady_clock::now();
    std::thread reading([&] {
      const double before = thread_cpu_seconds();
      tray::run_hotkey_events(**reader, *events, base::system_clock());
      cpu = thread_cpu_seconds() - before;
    });
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    events->stop();
    reading.join();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    std::printf("hotkey reader on raw key events, nothing pressed: %.1f s, %.3f ms CPU = %.5f %% of one core "
                "(target < 0.1 %%)\n",
                wall, cpu * 1e3, 100.0 * cpu / wall);
  }
  // The reader that stands in where the server has no XInput 2.
  reader = tray::open_x11_key_state_reader(/*pretend_no_xinput2=*/true);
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
