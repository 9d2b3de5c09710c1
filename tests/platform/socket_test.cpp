// The loopback sockets the panel server relies on, the same on both systems.

#include "platform/socket.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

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

}  // namespace
}  // namespace platform
