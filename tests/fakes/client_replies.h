#pragma once
// Client API answers keyed by the whole target (path and query), set and
// changed per test case; any other target gets the client's 404 answer. It
// also measures how many requests to one family of targets were being
// answered at the same moment.
//
//   fakes::FakeClientApi client;
//   fakes::ClientReplies replies(client.server());
//   replies.set("/lol-summoner/v1/summoners?name=a%20b", R"({"puuid":"p"})");
//   replies.hold("/lol-ranked/", std::chrono::milliseconds(80));
//   ...
//   EXPECT_LE(replies.peak_in_flight(), 4u);

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "fakes/https_server.h"

namespace fakes {

class ClientReplies {
 public:
  // Registers one catch-all GET handler on `server` (register nothing after it).
  explicit ClientReplies(HttpsServer& server);
  ClientReplies(const ClientReplies&) = delete;
  ClientReplies& operator=(const ClientReplies&) = delete;

  void set(const std::string& target, std::string body, int status = 200);
  void remove(const std::string& target);
  void clear();

  // Requests whose target begins with `prefix` are answered after `wait`;
  // only they are counted by peak_in_flight.
  void hold(std::string prefix, std::chrono::milliseconds wait);
  std::size_t peak_in_flight() const;

 private:
  void answer(const httplib::Request& req, httplib::Response& res);

  mutable std::mutex mutex_;
  std::map<std::string, std::pair<int, std::string>> replies_;
  std::string held_prefix_;
  std::chrono::milliseconds wait_{0};
  std::size_t in_flight_ = 0;
  std::size_t peak_ = 0;
};

}  // namespace fakes
