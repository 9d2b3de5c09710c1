/*
 * Checks that an exception leaving the body of a detached thread reaches the installed sink as a
 * FailureReport. Such a thread cannot be joined, so collect stores the report under g_mutex and
 * wait_for_report blocks until one is there. Both tests install the sink before spawning and
 * remove it at the end.
 */
#include "base/thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {
std::mutex g_mutex;
std::condition_variable g_reported;
std::vector<base::FailureReport> g_reports;

void collect(const base::FailureReport& report) {
  std::lock_guard lock(g_mutex);
  g_reports.push_back(report);
  g_reported.notify_all();
}

base::FailureReport wait_for_report() {
  std::unique_lock lock(g_mutex);
  EXPECT_TRUE(g_reported.wait_for(lock, std::chrono::seconds(5), [] { return !g_reports.empty(); }));
  // After a timeout an empty report goes back, as back() needs a non-empty vector.
  auto report = g_reports.empty() ? base::FailureReport{} : g_reports.back();
  g_reports.clear();
  return report;
}
}  // namespace

TEST(SpawnDetached, ReportsWhatTheBodyThrows) {
  base::set_failure_sink(collect);
  struct Case { std::function<void()> body; std::string message; };
  std::vector<Case> cases = {
      {[] { throw base::Panic("索引越界"); }, "索引越界"},
      {[] { throw std::runtime_error("bad"); }, "bad"},
      {[] { throw 42; }, "panic"},
      {[] { throw std::string("built at run time"); }, "built at run time"},
  };
  for (auto& c : cases) {
    ASSERT_TRUE(base::spawn_detached("failing", c.body));
    auto report = wait_for_report();
    EXPECT_EQ(report.message, c.message);
    EXPECT_NE(report.file.find("thread_test.cpp"), std::string::npos);
    EXPECT_GT(report.line, 0u);
  }
  base::set_failure_sink(nullptr);
}

TEST(SpawnDetached, PanicKeepsTheLocationWhereItWasRaised) {
  base::set_failure_sink(collect);
  unsigned raised_at = 0;
  base::spawn_detached("panic", [&raised_at] {
    // Keep this directly above the throw: __LINE__ + 1 has to name the line of the throw.
    raised_at = __LINE__ + 1;
    throw base::Panic("boom");
  });
  auto report = wait_for_report();
  EXPECT_EQ(report.line, raised_at);
  base::set_failure_sink(nullptr);
}
