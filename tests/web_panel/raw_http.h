#pragma once
// A bare HTTP client for the panel server tests: sends bytes as they are and
// reads the reply until the server closes.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/socket.h"

namespace web_panel::testing {

struct RawReply {
  std::string bytes;  // everything the server sent
  std::string status_line;
  std::string head;  // up to and including the blank line
  std::string body;

  // Value of a head line "Name: value", or empty.
  std::string header(std::string_view name) const {
    const std::string needle = "\r\n" + std::string(name) + ": ";
    const size_t at = head.find(needle);
    if (at == std::string::npos) return {};
    const size_t start = at + needle.size();
    return head.substr(start, head.find("\r\n", start) - start);
  }
};

inline RawReply split_reply(std::string bytes) {
  RawReply reply;
  reply.bytes = std::move(bytes);
  const size_t end = reply.bytes.find("\r\n\r\n");
  if (end == std::string::npos) return reply;
  reply.head = reply.bytes.substr(0, end + 4);
  reply.body = reply.bytes.substr(end + 4);
  reply.status_line = reply.bytes.substr(0, reply.bytes.find("\r\n"));
  return reply;
}

inline std::string read_to_end(platform::Socket& conn) {
  std::string bytes;
  char buffer[16384];
  for (;;) {
    const auto got = conn.receive_some(buffer, sizeof buffer);
    if (got <= 0) return bytes;
    bytes.append(buffer, static_cast<size_t>(got));
  }
}

// Sends the pieces one after another, pausing between them so each arrives
// as a segment of its own, then reads the reply. With `stop_on_reply` the
// sending ends early once the server has closed (a refused head).
inline RawReply exchange_pieces(uint16_t port, const std::vector<std::string>& pieces, std::chrono::milliseconds pause,
                                bool stop_on_reply = false) {
  auto conn = platform::connect_loopback(port, std::chrono::milliseconds(2000));
  if (!conn) return {};
  conn->set_timeouts(std::chrono::milliseconds(5000), std::chrono::milliseconds(5000));
  std::string early;
  bool first = true;
  for (const auto& piece : pieces) {
    if (!first) std::this_thread::sleep_for(pause);
    first = false;
    if (stop_on_reply) {
      char buffer[4096];
      conn->set_timeouts(std::chrono::milliseconds(1), std::chrono::milliseconds(5000));
      const auto got = conn->receive_some(buffer, sizeof buffer);
      conn->set_timeouts(std::chrono::milliseconds(5000), std::chrono::milliseconds(5000));
      if (got > 0) early.assign(buffer, static_cast<size_t>(got));
      if (got >= 0) break;  // a reply or the end: the server has stopped reading
    }
    if (!conn->send_all(piece)) {
      ADD_FAILURE() << "the request could not be sent";
      return {};
    }
  }
  return split_reply(early + read_to_end(*conn));
}

inline RawReply exchange_parts(uint16_t port, std::initializer_list<std::string_view> parts) {
  return exchange_pieces(port, std::vector<std::string>(parts.begin(), parts.end()), std::chrono::milliseconds(100));
}

inline RawReply send_request(uint16_t port, std::string_view request) { return exchange_parts(port, {request}); }

inline RawReply get(uint16_t port, std::string_view target) {
  return send_request(port, "GET " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                            "\r\n\r\n");
}

}  // namespace web_panel::testing
