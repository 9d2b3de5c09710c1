/*
 * Answers GET requests from a table that tests change while the server runs, with one mutex
 * guarding the table, the hold settings and the counters. A request copies its reply under the
 * lock, sleeps without it if held, and then sends the copy.
 */
#include "fakes/client_replies.h"

#include <algorithm>
#include <thread>

namespace fakes {

ClientReplies::ClientReplies(HttpsServer& server) {
  server.on_get(".*", [this](const httplib::Request& req, httplib::Response& res) { answer(req, res); });
}

void ClientReplies::set(const std::string& target, std::string body, int status) {
  std::lock_guard lock(mutex_);
  replies_[target] = {status, std::move(body)};
}

void ClientReplies::remove(const std::string& target) {
  std::lock_guard lock(mutex_);
  replies_.erase(target);
}

void ClientReplies::clear() {
  std::lock_guard lock(mutex_);
  replies_.clear();
}

void ClientReplies::hold(std::string prefix, std::chrono::milliseconds wait) {
  std::lock_guard lock(mutex_);
  held_prefix_ = std::move(prefix);
  wait_ = wait;
  // in_flight_ is left alone: requests still sleeping will decrement it later, and a reset to zero
  // would make the unsigned count wrap.
  peak_ = 0;
}

std::size_t ClientReplies::peak_in_flight() const {
  std::lock_guard lock(mutex_);
  return peak_;
}

void ClientReplies::answer(const httplib::Request& req, httplib::Response& res) {
  std::chrono::milliseconds wait{0};
  bool held = false;
  std::pair<int, std::string> reply{404, R"({"errorCode":"RPC_ERROR","httpStatus":404})"};
  {
    std::lock_guard lock(mutex_);
    if (auto it = replies_.find(req.target); it != replies_.end()) reply = it->second;
    held = !held_prefix_.empty() && req.target.starts_with(held_prefix_);
    if (held) {
      wait = wait_;
      // Three overlapping held requests raise in_flight_ to 1, 2 and 3, so the peak becomes 3 and
      // stays there as they finish.
      peak_ = std::max(peak_, ++in_flight_);
    }
  }
  if (held) {
    // Sleeping under the lock would make the requests run one by one, and the peak could not
    // exceed 1.
    std::this_thread::sleep_for(wait);
    std::lock_guard lock(mutex_);
    --in_flight_;
  }
  res.status = reply.first;
  res.set_content(reply.second, "application/json");
}

}  // namespace fakes
