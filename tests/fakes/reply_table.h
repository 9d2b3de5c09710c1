#pragma once
// Answers of a fake server by request target (path and query), replaceable
// while it runs; every other target is answered 404 as the client API does.
//
//   fakes::FakeClientApi client;
//   fakes::ReplyTable replies(client.server());
//   replies.set("/lol-gameflow/v1/gameflow-phase", "\"InProgress\"");

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "fakes/https_server.h"

namespace fakes {

class ReplyTable {
 public:
  explicit ReplyTable(HttpsServer& server) {
    server.on_get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      auto it = replies_.find(req.target);
      if (it == replies_.end()) {
        res.status = 404;
        res.set_content(R"({"errorCode":"RPC_ERROR","httpStatus":404})", "application/json");
        return;
      }
      res.status = it->second.first;
      res.set_content(it->second.second, "application/json");
    });
  }
  void set(const std::string& target, std::string body, int status = 200) {
    std::lock_guard lock(mutex_);
    replies_[target] = {status, std::move(body)};
  }
  void clear() {
    std::lock_guard lock(mutex_);
    replies_.clear();
  }
  void remove(const std::string& target) {
    std::lock_guard lock(mutex_);
    replies_.erase(target);
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::pair<int, std::string>> replies_;
};

}  // namespace fakes
