#pragma once
// Named detached threads whose failures are recorded, never silently lost.

#include <functional>
#include <source_location>
#include <stdexcept>
#include <string>

namespace base {

// Where a failure happened and what it said, as the crash record wants it.
struct FailureReport {
  std::string file;
  unsigned line = 0;
  unsigned column = 0;
  std::string message;  // "panic" when the failure carried no text
};

// An exception that remembers where it was raised.
class Panic : public std::runtime_error {
 public:
  explicit Panic(const std::string& message, std::source_location where = std::source_location::current())
      : std::runtime_error(message), where_(where) {}
  const std::source_location& where() const { return where_; }

 private:
  std::source_location where_;
};

using FailureSink = void (*)(const FailureReport&);

// The program installs its crash hook here at start; until then failures are dropped.
void set_failure_sink(FailureSink sink);
void report_failure(const FailureReport& report);

// Turns the exception in flight (call inside a catch block) into a report;
// `fallback` names the place that caught it when the exception carries none.
FailureReport describe_current_exception(std::source_location fallback = std::source_location::current());

// Names the calling thread where the system keeps thread names (Linux: its
// first 15 bytes, shown by debuggers and process listings); elsewhere nothing.
void name_this_thread(const std::string& name);

// Starts `body` on a detached thread called `name`. Anything the body throws
// is reported through the failure sink; so is a thread that cannot be started.
// Returns false when the thread could not be started.
bool spawn_detached(const std::string& name, std::function<void()> body,
                    std::source_location where = std::source_location::current());

}  // namespace base
