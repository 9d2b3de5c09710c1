/*
 * Drives a hand-moved clock through a table of steps and compares its whole Unix seconds with its
 * millisecond steady time.
 */
#include "base/clock.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(ManualClock, StartsAtTheGivenUnixTimeAndMovesOnlyWhenTold) {
  base::ManualClock clock(1'700'000'000);
  const base::Instant start = clock.now();
  struct Step { base::Millis advance; int64_t unix; base::Millis since_start; };
  const Step steps[] = {
      {0ms, 1'700'000'000, 0ms},
      {999ms, 1'700'000'000, 999ms},
      {1ms, 1'700'000'001, 1000ms},
      {2500ms, 1'700'000'003, 3500ms},
  };
  for (const auto& s : steps) {
    clock.advance(s.advance);
    // Whole seconds round down: 3500ms after the start adds 3.
    EXPECT_EQ(clock.unix_seconds(), s.unix) << s.since_start.count();
    EXPECT_EQ(clock.now() - start, s.since_start);
  }
  clock.sleep_for(10ms);
  // Steps count as slept time too: 0 + 999 + 1 + 2500 + 10 = 3510.
  EXPECT_EQ(clock.total_slept(), 3510ms);
  // The steady time leaves room to look back from the start.
  EXPECT_GT(start - base::Instant{}, 59min);
}
