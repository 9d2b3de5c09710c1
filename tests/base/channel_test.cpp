/*
 * Exercises the sender and receiver pair returned by base::channel and base::bounded_channel,
 * across threads. Values go in through send or try_send and come out through try_recv or
 * recv_timeout, whose status tells a wait that ran out from a channel with no senders left. Moving
 * an end into a short inner scope destroys it there, which is how the tests make one side
 * disappear at a chosen moment.
 */
#include "base/channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

TEST(Channel, KeepsOrderPerSenderAndCountsEveryValue) {
  auto [tx, rx] = base::channel<int>();
  constexpr int kThreads = 8, kEach = 1000;
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread owns a copy of the sender, so the channel stays connected until the last
    // producer ends.
    producers.emplace_back([tx = tx, t] {
      for (int i = 0; i < kEach; ++i) tx.send(t * kEach + i);
    });
  }
  { auto drop = std::move(tx); }
  // Starting at -1 lets the first value of producer 0, which is 0, pass the greater-than check.
  std::vector<int> last(kThreads, -1);
  int count = 0;
  for (;;) {
    auto got = rx.recv_timeout(2s);
    if (got.status == base::RecvStatus::Disconnected) break;
    ASSERT_TRUE(got.has_value());
    // Value 3042 came from producer 3, since 3042 / 1000 is 3.
    int producer = *got.value / kEach;
    EXPECT_GT(*got.value, last[producer]);
    last[producer] = *got.value;
    ++count;
  }
  for (auto& p : producers) p.join();
  EXPECT_EQ(count, kThreads * kEach);
}

TEST(Channel, TimeoutWhileSendersLiveThenDisconnectedAfterDrain) {
  auto [tx, rx] = base::channel<std::string>();
  EXPECT_EQ(rx.try_recv().status, base::RecvStatus::Timeout);
  EXPECT_EQ(rx.recv_timeout(5ms).status, base::RecvStatus::Timeout);
  tx.send("a");
  { auto gone = std::move(tx); }
  auto first = rx.try_recv();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first.value, "a");
  EXPECT_EQ(rx.recv_timeout(1s).status, base::RecvStatus::Disconnected);
}

TEST(Channel, RecvTimeoutWakesAtOnceOnSend) {
  auto [tx, rx] = base::channel<int>();
  std::thread later([tx = tx] {
    std::this_thread::sleep_for(20ms);
    tx.send(5);
  });
  auto start = std::chrono::steady_clock::now();
  auto got = rx.recv_timeout(10s);
  // Joined before the assertion, because a failed ASSERT returns and destroying a joinable thread
  // ends the program.
  later.join();
  ASSERT_TRUE(got.has_value());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST(Channel, SendFailsOnceReceiverIsGone) {
  auto [tx, rx] = base::channel<int>();
  EXPECT_TRUE(tx.send(1));
  { auto gone = std::move(rx); }
  EXPECT_FALSE(tx.send(2));
  base::Sender<int> empty;
  EXPECT_FALSE(empty.send(3));
}

TEST(Channel, OneSlotChannelHoldsOneValue) {
  auto [tx, rx] = base::bounded_channel<int>(1);
  EXPECT_TRUE(tx.try_send(1));
  EXPECT_FALSE(tx.try_send(2));
  EXPECT_EQ(*rx.try_recv().value, 1);
  EXPECT_TRUE(tx.try_send(3));
  // A blocked sender is released when the receiver goes away.
  std::thread blocked([tx = tx] { EXPECT_FALSE(tx.send(4)); });
  // Gives the thread time to block on the full slot; send must return false in either order.
  std::this_thread::sleep_for(10ms);
  { auto gone = std::move(rx); }
  blocked.join();
}

TEST(Channel, LastSenderGoingAfterTheReceiverReleasesTheChannelCleanly) {
  // The last sender frees the shared core; it must not still hold the core's lock then.
  for (int round = 0; round < 100; ++round) {
    auto [tx, rx] = base::channel<int>();
    std::thread receiver_side([rx = std::move(rx)]() mutable { (void)rx.try_recv(); });
    receiver_side.join();
    std::thread sender_side([tx = std::move(tx), round]() mutable { tx.send(round); });
    sender_side.join();
  }
}
