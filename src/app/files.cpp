#include "app/files.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <mutex>
#include <source_location>
#include <system_error>

#include "base/clock.h"
#include "base/one_line.h"
#include "platform/paths.h"


namespace app {

namespace fs = std::filesystem;

std::string format_log_line(int64_t unix_seconds, std::string_view message) {
  // Messages carry texts from outside (the game, the client, release
  // documents): none of them may end the line or start one of its own.
  std::string line = "[" + std::to_string(unix_seconds) + "] ";
  line.append(base::one_line(message));
  return line;
}

namespace {

// Appends `line` and "\n" to helper.log, after handing it to the panel.
void append_log_line(const fs::path& base, base::LogMirror* panel, const std::string& line) {
  if (panel) panel->push_log(line);
  const std::string record = line + "\n";
  // Appending is one write of the whole line. The lock keeps the lines of our
  // own threads apart also where the system emulates appending by seeking.
  static std::mutex append_lock;
  std::lock_guard lock(append_lock);
  std::ofstream out(base / "helper.log", std::ios::binary | std::ios::app);
  if (!out) return;
  out.write(record.data(), static_cast<std::streamsize>(record.size()));
}

}  // namespace

void log_line(const fs::path& base, base::LogMirror* panel, std::string_view message) {
  append_log_line(base, panel, format_log_line(base::system_clock().unix_seconds(), message));
}

void log_fatal_line(const fs::path& base, base::LogMirror* panel, std::string_view message) {
  const std::string line = format_log_line(base::system_clock().unix_seconds(), message);
  append_log_line(base, panel, line);
  const std::string record = line + "\n";
  std::fwrite(record.data(), 1, record.size(), stderr);
  std::fflush(stderr);
}

std::string format_crash_record(int64_t unix_seconds, const base::FailureReport& report) {
  return "[" + std::to_string(unix_seconds) + "] CRASH at " + report.file + ":" + std::to_string(report.line) + ":" +
         std::to_string(report.column) + " | " + base::one_line(report.message) + "\n";
}

void crash_hook(const base::FailureReport& report) {
  try {
    const std::string record = format_crash_record(base::system_clock().unix_seconds(), report);
    std::ofstream out(base_dir() / "crash.log", std::ios::binary | std::ios::trunc);
    if (out) out.write(record.data(), static_cast<std::streamsize>(record.size()));
  } catch (...) {
    // The record is lost; the failure that brought us here still ends its thread.
  }
}

namespace {

[[noreturn]] void on_terminate() {
  const auto here = std::source_location::current();
  if (std::current_exception()) {
    crash_hook(base::describe_current_exception(here));
  } else {
    crash_hook(base::FailureReport{here.file_name(), static_cast<unsigned>(here.line()),
                                   static_cast<unsigned>(here.column()), "panic"});
  }
  std::_Exit(kFatalExitCode);
}

}  // namespace

void install_crash_hook() {
  base::set_failure_sink(&crash_hook);
  std::set_terminate(&on_terminate);
}

}  // namespace app
