// The loopback sockets the panel server relies on, the same on both systems.

#include "platform/socket.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

using std::chrono::milliseconds;

struct Pair {
  Listener listener;
  Socket client;
  Socket server;
};

Pair connected_pair() {
  Pair pair;
  auto listener = Listener::bind_loopback(0);
  EXPECT_TRUE(listener) << listener.error();
  if (!listener) return pair;
  pair.listener = std::move(*listener);
  auto client = connect_loopback(pair.listener.port(), milliseconds(2000));
  EXPECT_TRUE(client) << client.error();
  auto server = pair.listener.accept();
  EXPECT_TRUE(server) << server.error();
  if (client) pair.client = std::move(*client);
  if (server) pair.server = std::move(*server);
  return pair;
}

TEST(Socket, CarriesBytesBothWaysAndShutdownEndsTheStream) {
  Pair pair = connected_pair();
  ASSERT_NE(pair.listener.port(), 0);
  ASSERT_TRUE(pair.client.send_all("ping"));
  char buffer[16];
  ASSERT_TRUE(pair.server.set_timeouts(milliseconds(2000), milliseconds(2000)));
  ASSERT_EQ(pair.server.receive_some(buffer, sizeof buffer), 4);
  EXPECT_EQ(std::string(buffer, 4), "ping");

  const std::string big(1 << 20, 'x');  // larger than the socket buffers
  std::thread reader([&] {
    std::string got;
    char chunk[65536];
    pair.client.set_timeouts(milliseconds(5000), milliseconds(5000));
    for (;;) {
      auto n = pair.client.receive_some(chunk, sizeof chunk);
      if (n <= 0) break;
      got.append(chunk, static_cast<size_t>(n));
    }
    EXPECT_EQ(got.size(), big.size());
  });
  EXPECT_TRUE(pair.server.send_all(big));
  pair.server.shutdown_send();
  reader.join();
}

TEST(Socket, ReceiveTimeOutFailsInsteadOfWaitingForever) {
  Pair pair = connected_pair();
  ASSERT_TRUE(pair.server.set_timeouts(milliseconds(50), milliseconds(50)));
  char byte;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(pair.server.receive_some(&byte, 1), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(Socket, PeerCloseReadsAsZeroBytesAndSendToClosedFails) {
  Pair pair = connected_pair();
  pair.client.close();
  EXPECT_FALSE(pair.client.valid());
  char byte;
  pair.server.set_timeouts(milliseconds(2000), milliseconds(2000));
  EXPECT_EQ(pair.server.receive_some(&byte, 1), 0);
  // The first send may still be taken; a later one meets the reset (and raises no SIGPIPE).
  bool failed = false;
  for (int i = 0; i < 50 && !failed; ++i) failed = !pair.server.send_all(std::string(4096, 'y'));
  EXPECT_TRUE(failed);
  EXPECT_EQ(Socket().receive_some(&byte, 1), -1);
  EXPECT_FALSE(Socket().send_all("x"));
}

TEST(Listener, TakenPortCannotBeBoundTwice) {
  auto first = Listener::bind_loopback(0);
  ASSERT_TRUE(first) << first.error();
  auto second = Listener::bind_loopback(first->port());
  ASSERT_FALSE(second);
  EXPECT_NE(second.error().find(std::to_string(first->port())), std::string::npos);
}

TEST(Listener, ConnectToAClosedPortFails) {
  uint16_t port;
  {
    auto listener = Listener::bind_loopback(0);
    ASSERT_TRUE(listener) << listener.error();
    port = listener->port();
  }
  // Windows retries a refused connection for about two seconds; the limit cuts that short.
  EXPECT_FALSE(connect_loopback(port, milliseconds(500)));
}

// Waits (generously) until poll_readable marks entry `index`.
bool becomes_readable(std::vector<PollEntry>& entries, size_t index) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    if (poll_readable(entries, milliseconds(100)) > 0 && entries[index].readable) return true;
  }
  return false;
}

TEST(Readiness, PollMarksWaitingConnectionsBytesEndsAndWakes) {
  auto listener = Listener::bind_loopback(0);
  ASSERT_TRUE(listener) << listener.error();
  auto none = listener->accept_waiting();
  ASSERT_TRUE(none) << none.error();
  EXPECT_FALSE(none->has_value());

  auto waker = Waker::create();
  ASSERT_TRUE(waker) << waker.error();
  std::vector<PollEntry> entries{{listener->handle()}, {waker->handle()}};
  // Nothing to read anywhere: the wait runs out.
  EXPECT_EQ(poll_readable(entries, milliseconds(30)), 0);

  auto client = connect_loopback(listener->port(), milliseconds(2000));
  ASSERT_TRUE(client) << client.error();
  ASSERT_TRUE(becomes_readable(entries, 0));
  auto accepted = listener->accept_waiting();
  ASSERT_TRUE(accepted && accepted->has_value());
  Socket server = std::move(**accepted);

  // An accepted connection blocks as accept()'s do; receive_now never waits.
  char buffer[16];
  EXPECT_EQ(server.receive_now(buffer, sizeof buffer), Socket::kNothingYet);
  entries.push_back({server.handle()});
  EXPECT_EQ(poll_readable(entries, milliseconds(30)), 0);
  ASSERT_TRUE(client->send_all("hi"));
  ASSERT_TRUE(becomes_readable(entries, 2));
  EXPECT_EQ(server.receive_now(buffer, sizeof buffer), 2);
  client->shutdown_send();
  ASSERT_TRUE(becomes_readable(entries, 2));
  EXPECT_EQ(server.receive_now(buffer, sizeof buffer), 0);
  entries.pop_back();

  // A wake from another thread ends a wait without limit, and stays until cleared.
  std::thread waking([&] { waker->wake(); });
  EXPECT_EQ(poll_readable(entries, milliseconds(-1)), 1);
  EXPECT_TRUE(entries[1].readable);
  waking.join();
  waker->wake();
  EXPECT_EQ(poll_readable(entries, milliseconds(0)), 1);
  waker->clear();
  EXPECT_EQ(poll_readable(entries, milliseconds(0)), 0);
  server.set_timeouts(milliseconds(2000), milliseconds(2000));
  EXPECT_TRUE(server.send_all("still blocking"));
}

TEST(Readiness, SetNamesTheReadyByTokenUntilRemoved) {
  auto listener = Listener::bind_loopback(0);
  ASSERT_TRUE(listener) << listener.error();
  auto set = ReadinessSet::create();
  ASSERT_TRUE(set) << set.error();
  ASSERT_TRUE(set->add(listener->handle(), 7));
  std::vector<std::uint64_t> ready;
  EXPECT_EQ(set->wait(ready, milliseconds(30)), 0);
  EXPECT_TRUE(ready.empty());

  auto first = connect_loopback(listener->port(), milliseconds(2000));
  auto second = connect_loopback(listener->port(), milliseconds(2000));
  ASSERT_TRUE(first && second);
  ASSERT_EQ(set->wait(ready, milliseconds(10000)), 1);
  EXPECT_EQ(ready, std::vector<std::uint64_t>{7});
  auto a = listener->accept_waiting();
  auto b = listener->accept_waiting();
  ASSERT_TRUE(a && a->has_value() && b && b->has_value());
  ASSERT_TRUE(set->add((*a)->handle(), 100));
  ASSERT_TRUE(set->add((*b)->handle(), 200));
  EXPECT_EQ(set->wait(ready, milliseconds(30)), 0);

  // Only the one with bytes is named; it stays ready until read.
  ASSERT_TRUE(second->send_all("x"));
  ASSERT_EQ(set->wait(ready, milliseconds(10000)), 1);
  EXPECT_EQ(ready, std::vector<std::uint64_t>{200});
  EXPECT_EQ(set->wait(ready, milliseconds(0)), 1);
  char byte;
  EXPECT_EQ((*b)->receive_now(&byte, 1), 1);
  EXPECT_EQ(set->wait(ready, milliseconds(30)), 0);

  // A removed one is not named again, even when its peer ends.
  set->remove((*b)->handle());
  second->close();
  first->close();
  ASSERT_EQ(set->wait(ready, milliseconds(10000)), 1);
  EXPECT_EQ(ready, std::vector<std::uint64_t>{100});
}

TEST(Readiness, DescriptorLimitIsRaisedAndReported) {
  const size_t limit = raise_descriptor_limit();
  EXPECT_GE(limit, 256u);
  EXPECT_EQ(raise_descriptor_limit(), limit);
}

}  // namespace
}  // namespace platform
