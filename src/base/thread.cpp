/*
 * Runs detached work behind a catch-all and hands whatever escapes it, as a FailureReport, to one
 * process-wide sink kept in an atomic pointer. A thread that fails to start is reported the same
 * way, but from the calling thread.
 */
#include "base/thread.h"

#include <atomic>
#include <exception>
#include <thread>

#include "base/clock.h"

namespace base {

namespace {
std::atomic<FailureSink> g_sink{nullptr};

FailureReport at(const std::source_location& where, std::string message) {
  return FailureReport{where.file_name(), static_cast<unsigned>(where.line()),
                       static_cast<unsigned>(where.column()), std::move(message)};
}
}  // namespace

const Clock& system_clock() {
  static const SystemClock clock;
  return clock;
}

Sleeper& system_sleeper() {
  static SystemSleeper sleeper;
  return sleeper;
}

void set_failure_sink(FailureSink sink) { g_sink.store(sink); }

void report_failure(const FailureReport& report) {
  // Loaded once, so the null test and the call see the same pointer even if another thread swaps
  // the sink in between.
  if (auto sink = g_sink.load()) sink(report);
}

FailureReport describe_current_exception(std::source_location fallback) {
  try {
    // Rethrows the exception in flight to sort it by type. Panic must be caught before its base
    // std::exception, or its own location would be lost to the fallback.
    throw;
  } catch (const Panic& panic) {
    return at(panic.where(), panic.what());
  } catch (const std::exception& error) {
    return at(fallback, error.what());
  } catch (const std::string& text) {
    return at(fallback, text);
  } catch (const char* text) {
    return at(fallback, text ? text : "panic");
  } catch (...) {
    return at(fallback, "panic");
  }
}

bool spawn_detached(const std::string& name, std::function<void()> body, std::source_location where) {
  try {
    std::thread worker([name, body = std::move(body), where]() mutable {
      name_this_thread(name);
      try {
        // An exception leaving a thread's function would call std::terminate and end the whole
        // program.
        body();
      } catch (...) {
        report_failure(describe_current_exception(where));
      }
    });
    worker.detach();
    return true;
  } catch (const std::exception& error) {
    report_failure(at(where, "failed to spawn thread " + name + ": " + error.what()));
    return false;
  }
}

}  // namespace base
