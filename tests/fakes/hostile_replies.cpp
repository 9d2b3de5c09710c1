/*
 * Builds oversized, deeply nested and cut-off JSON bodies and answers a request with the one its
 * kind selects. Each big text is built on first use and kept until the process ends, so later
 * replies don't pay for building it again.
 */
#include "fakes/hostile_replies.h"

namespace fakes {

namespace {

constexpr std::size_t kMiB = 1u << 20;

const std::string& huge() {
  static const std::string text = long_history_json(30 * kMiB);
  return text;
}

const std::string& deep() {
  static const std::string text = std::string(kMiB, '[') + std::string(kMiB, ']');
  return text;
}

const std::string& torn() {
  static const std::string text = long_history_json(6 * kMiB).substr(0, 6 * kMiB - 100);
  // The generated text ends at most 70 bytes short of the size asked for, so keeping 100 bytes
  // less always cuts off the closing brackets.
  return text;
}

}  // namespace

std::string long_history_json(std::size_t bytes) {
  std::string text = R"({"games":[)";
  const std::string record = R"({"gameId":7301234567,"queueId":2400,"participants":[{"championId":157,"win":true}]},)";
  while (text.size() + record.size() < bytes) text += record;
  text += R"({"gameId":0}]})";
  return text;
}

void answer_hostile(HostileReply kind, httplib::Response& res) {
  res.status = 200;
  switch (kind) {
    case HostileReply::Huge: res.set_content(huge(), "application/json"); return;
    case HostileReply::Deep: res.set_content(deep(), "application/json"); return;
    case HostileReply::Torn: res.set_content(torn(), "application/json"); return;
    case HostileReply::Dropped:
      // Each call sends 64 KiB out of huge(), so the offset reaches 4 MiB after 64 calls.
      res.set_content_provider(20 * kMiB, "application/json", [](size_t offset, size_t, httplib::DataSink& sink) {
        if (offset >= 4 * kMiB) return false;  // the connection closes mid-body
        sink.write(huge().data() + offset, 64u << 10);
        return true;
      });
      return;
  }
}

}  // namespace fakes
