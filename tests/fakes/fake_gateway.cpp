/*
 * Plays a gateway whose answers are scripted as queues of replies. Both routes end in answer(),
 * which checks the token and then takes the next reply; the history route first picks between a
 * player's own script and the shared one. One mutex guards scripts and token, so tests may change
 * them while requests arrive.
 */
#include "fakes/fake_gateway.h"

#include <chrono>
#include <thread>

namespace fakes {

FakeGateway::FakeGateway(const TestCa& ca, std::string host) : FakeGateway(ca, std::move(host), 0) {}

FakeGateway::FakeGateway(const TestCa& ca, std::string host, int port)
    : host_(std::move(host)), server_(ca.issue(host_), port) {
  server_.on_get(kHistoryRoute,
                 [this](const httplib::Request& req, httplib::Response& res) { answer_history(req, res); });
  route(kSpectatorRoute, spectator_);
  wait_until_serving(server_);
}

FakeGateway::~FakeGateway() { server_.stop(); }

void wait_until_serving(HttpsServer& server) {
  // A server stopped before its accept loop has begun never stops, so wait for
  // one answered request (TLS checks off: only readiness matters here).
  httplib::SSLClient probe("127.0.0.1", server.port());
  probe.enable_server_certificate_verification(false);
  probe.set_keep_alive(false);
  for (int attempt = 0; attempt < 500; ++attempt) {
    // Any HTTP response counts as success, even an error status. The loop gives up after 500
    // tries, which is at least 5 s of sleeping.
    if (probe.Get("/__serving")) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Drops the probe from the record, so tests count only their own requests.
  server.clear_requests();
}

std::string FakeGateway::base_url() const { return "https://" + host_ + ":" + std::to_string(port()); }

void FakeGateway::require_bearer(std::string token) {
  std::lock_guard lock(mutex_);
  token_ = std::move(token);
  check_token_ = true;
}

void FakeGateway::script_history(std::vector<ScriptedReply> replies) {
  std::lock_guard lock(mutex_);
  history_.replies.assign(replies.begin(), replies.end());
}

void FakeGateway::script_history_for(const std::string& puuid, std::vector<ScriptedReply> replies) {
  std::lock_guard lock(mutex_);
  player_history_[puuid].replies.assign(replies.begin(), replies.end());
}

void FakeGateway::answer_history(const httplib::Request& req, httplib::Response& res) {
  Script* script = &history_;
  {
    std::lock_guard lock(mutex_);
    auto it = player_history_.find(req.matches.size() > 1 ? req.matches[1].str() : std::string());
    // A player entry with no replies still wins over the shared script and leads to the 404. The
    // pointer outlives the lock because map nodes stay in place when others are added; the lock
    // must end here since answer() takes it again.
    if (it != player_history_.end()) script = &it->second;
  }
  answer(*script, req, res);
}

void FakeGateway::script_spectator(std::vector<ScriptedReply> replies) {
  std::lock_guard lock(mutex_);
  spectator_.replies.assign(replies.begin(), replies.end());
}

void FakeGateway::route(const char* pattern, Script& script) {
  server_.on_get(pattern, [this, &script](const httplib::Request& req, httplib::Response& res) {
    answer(script, req, res);
  });
}

void FakeGateway::answer(Script& script, const httplib::Request& req, httplib::Response& res) {
  ScriptedReply reply{404, R"({"errorCode":"RESOURCE_NOT_FOUND"})"};
  {
    std::lock_guard lock(mutex_);
    // Checked before the script is touched, so a rejected request uses up no reply.
    if (check_token_ && req.get_header_value("Authorization") != "Bearer " + token_) {
      res.status = 401;
      res.set_content(R"({"errorCode":"UNAUTHORIZED"})", "application/json");
      return;
    }
    if (!script.replies.empty()) {
      reply = script.replies.front();
      // With replies 429, 429, 200 the first two requests get 429, and the third and later ones
      // get 200, because the last entry is never popped.
      if (script.replies.size() > 1) script.replies.pop_front();
    }
  }
  res.status = reply.status;
  res.set_content(reply.body, "application/json");
}

}  // namespace fakes
