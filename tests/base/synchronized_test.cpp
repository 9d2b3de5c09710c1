/*
 * Exercises the lock wrappers of base/synchronized.h: values reached through callbacks that run
 * under the lock, a variant that refuses access after a failed callback, and a checker that ties
 * use to one thread. The tests look at the value and at the lock after a callback has returned or
 * thrown. Helper threads are joined before their results are read, so the captured locals need no
 * lock.
 */
#include "base/synchronized.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(Synchronized, ChangesAreSeenWholeByEveryThread) {
  base::Synchronized<std::map<std::string, int>> counts;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) {
        counts.with_lock([](std::map<std::string, int>& m) {
          // Two fields changed together: a reader never sees one without the other.
          ++m["a"];
          ++m["b"];
        });
        counts.with_lock([](const std::map<std::string, int>& m) {
          // m is const here, which rules out operator[]; count() guards at(), which throws on a
          // missing key.
          EXPECT_EQ(m.count("a") ? m.at("a") : 0, m.count("b") ? m.at("b") : 0);
        });
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // 8 threads of 1000 rounds make 8000 for each key; a lost update would leave less.
  EXPECT_EQ(counts.copy(), (std::map<std::string, int>{{"a", 8000}, {"b", 8000}}));
}

TEST(Synchronized, GivesBackWhatTheCallReturnsAndHoldsTheLockOnlyInside) {
  base::Synchronized<std::string> text(std::string("ab"));
  EXPECT_EQ(text.with_lock([&](std::string& s) {
    EXPECT_TRUE(text.is_locked());
    s += "c";
    return s.size();
  }),
            3u);
  EXPECT_FALSE(text.is_locked());
  text.set("x");
  EXPECT_EQ(text.copy(), "x");
}

TEST(Synchronized, AThrowingCallLeavesTheLockFree) {
  base::Synchronized<int> value(1);
  EXPECT_THROW(value.with_lock([](int& v) {
    v = 2;
    throw std::runtime_error("failed half-way");
  }),
               std::runtime_error);
  EXPECT_FALSE(value.is_locked());
  EXPECT_EQ(value.copy(), 2);  // a plain cell keeps what the call left
}

TEST(Synchronized, ReadersShareASharedLock) {
  base::Synchronized<int, std::shared_mutex> value(7);
  // A second reader gets in while the first still holds its lock.
  EXPECT_EQ(value.with_shared_lock([&](const int& outer) {
    return outer + value.with_shared_lock([](const int& inner) { return inner; });
  }),
            14);
  value.with_lock([](int& v) { v = 8; });
  EXPECT_EQ(value.copy(), 8);
}

TEST(Poisonable, AFailedCallPoisonsForGoodAndTheFailureGoesOn) {
  base::Poisonable<int> value;
  // The bool tells whether the callback ran, not what it returned. An exception still reaches the
  // caller, and from then on callbacks are skipped and false comes back.
  EXPECT_TRUE(value.with_lock([](int& v) { v = 1; }));
  EXPECT_FALSE(value.poisoned());
  EXPECT_THROW(value.with_lock([](int&) { throw std::runtime_error("failed"); }), std::runtime_error);
  EXPECT_TRUE(value.poisoned());
  EXPECT_FALSE(value.is_locked());
  bool ran = false;
  EXPECT_FALSE(value.with_lock([&](int&) { ran = true; }));
  EXPECT_FALSE(ran) << "a poisoned value is not handed out again";
}

TEST(Poisonable, PoisonSkipsLaterCalls) {
  base::Poisonable<int> value;
  value.poison();
  EXPECT_TRUE(value.poisoned());
  EXPECT_FALSE(value.with_lock([](int&) { FAIL() << "ran on a poisoned value"; }));
}

TEST(ThreadChecker, TheFirstThreadOwnsUntilRebound) {
  base::ThreadChecker checker;
  EXPECT_TRUE(checker.on_owning_thread());
  // Starts true, so the false expected in debug builds can only come from the other thread.
  bool elsewhere = true;
  std::thread([&] { elsewhere = checker.on_owning_thread(); }).join();
#ifdef NDEBUG
  EXPECT_TRUE(elsewhere) << "release builds check nothing";
#else
  EXPECT_FALSE(elsewhere);
  std::thread([&] {
    // Ownership moves to this second thread, so the main thread must fail the query afterwards.
    checker.bind_to_current_thread();
    elsewhere = checker.on_owning_thread();
  }).join();
  EXPECT_TRUE(elsewhere);
  EXPECT_FALSE(checker.on_owning_thread());
#endif
}

#ifndef NDEBUG
TEST(ThreadCheckerDeathTest, CheckFailsOffTheOwningThread) {
  // The threadsafe style runs the death statement in a freshly started test process; the statement
  // itself starts a thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  base::ThreadChecker checker;
  checker.check();
  EXPECT_DEATH(std::thread([&] { checker.check(); }).join(), "on_owning_thread");
}
#endif

}  // namespace
