#pragma once
// A hidden program run with a time limit (Windows): a helper that hangs is
// ended, with every process it started, instead of holding its caller for good.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/process.h"

namespace platform {

struct BoundedRun {
  ProcessOutput output;  // what it printed before it ended or was ended
  bool timed_out = false;
};

// run_hidden, but a program still running after `limit` is ended together
// with the processes it started (one job object holds them all), and the
// result says so.
base::Result<BoundedRun> run_hidden_within(const std::filesystem::path& program,
                                           const std::vector<std::string>& arguments,
                                           std::chrono::milliseconds limit);

}  // namespace platform
