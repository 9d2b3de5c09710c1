#pragma once
// The base directory and the two files the program keeps in it: helper.log,
// appended line by line, and crash.log, holding the last fatal failure.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/log_mirror.h"
#include "base/thread.h"
#include "platform/paths.h"

namespace app {

// The base-directory rule and the executable's path live with the platform
// helpers, so every module resolves its files the same way.
using platform::base_dir;
using platform::choose_base_dir;
using platform::executable_path;

// "[{unix seconds}] {message}", without line feed: every control character and
// line or paragraph separator of the message is a space there, each
// ill-formed UTF-8 sequence U+FFFD (base::one_line).
std::string format_log_line(int64_t unix_seconds, std::string_view message);

// Appends the log line and "\n" to helper.log in `base` (created when missing)
// and, when a panel is given, hands it the same line first. Never fails towards
// the caller; each line reaches the file whole, whatever other threads
// log at the same moment, and stays one line (see format_log_line).
void log_line(const std::filesystem::path& base, base::LogMirror* panel, std::string_view message);

// log_line for a failure that ends the program: the same line also goes to
// the standard error stream, so a start from a terminal does not end silently.
void log_fatal_line(const std::filesystem::path& base, base::LogMirror* panel, std::string_view message);

// "[{unix seconds}] CRASH at {file}:{line}:{column} | {message}\n", one line
// whatever the message holds (base::one_line): the diagnostics show it.
std::string format_crash_record(int64_t unix_seconds, const base::FailureReport& report);

// Writes the crash record to crash.log in base_dir(), replacing what was there.
// Failures are ignored.
void crash_hook(const base::FailureReport& report);

// Makes crash_hook the process-wide hook: for failures of threads started with
// base::spawn_detached, and for anything that reaches std::terminate (an
// uncaught exception), after which the process ends with exit code 101 and
// nothing is written to the standard error stream.
void install_crash_hook();

inline constexpr int kFatalExitCode = 101;

}  // namespace app
