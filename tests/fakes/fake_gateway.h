#pragma once
// A fake regional game-server gateway: HTTPS with a certificate from a test CA
// for the gateway's host name (pin that name to 127.0.0.1 in the client),
// bearer-token checks, and scripted answers per route: each request takes the
// next scripted reply, the last one repeats.
//
//   fakes::TestCa ca;
//   fakes::FakeGateway gateway(ca, "hn10.gateway.test");
//   gateway.require_bearer("token");
//   gateway.script_history({{429, ""}, {429, ""}, {200, body}});
//   // client: extra CA ca.cert_file(), pin {gateway.host(), gateway.port(), "127.0.0.1"}

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "fakes/https_server.h"
#include "fakes/test_certs.h"

namespace fakes {

struct ScriptedReply {
  int status = 200;
  std::string body;
};

class FakeGateway {
 public:
  FakeGateway(const TestCa& ca, std::string host);
  // On the fixed port `port` (the real gateways' 21019, for the program itself).
  FakeGateway(const TestCa& ca, std::string host, int port);
  // Stops the server first: its handlers read the scripts and the lock below.
  ~FakeGateway();

  const std::string& host() const { return host_; }
  int port() const { return server_.port(); }
  // "https://{host}:{port}": what the client's base address must be.
  std::string base_url() const;

  // Requests without "Authorization: Bearer {token}" are answered 401.
  void require_bearer(std::string token);

  // GET /match-history-query/v1/products/lol/{puuid}/matches
  void script_history(std::vector<ScriptedReply> replies);
  // The same route for one player only (the decoded puuid); before the shared script.
  void script_history_for(const std::string& puuid, std::vector<ScriptedReply> replies);
  // GET /gsm/v1/ledge/spectator/region/{platform}/puuid/{puuid}
  void script_spectator(std::vector<ScriptedReply> replies);
  // Accept and read requests but never answer.
  void set_silent(bool silent) { server_.set_silent(silent); }

  std::vector<RecordedRequest> requests() const { return server_.requests(); }
  std::size_t request_count() const { return server_.request_count(); }
  HttpsServer& server() { return server_; }

  // Over the decoded path: an encoded "/" inside an id still reaches the route.
  static constexpr const char* kHistoryRoute = R"(/match-history-query/v1/products/lol/(.+)/matches)";
  static constexpr const char* kSpectatorRoute = R"(/gsm/v1/ledge/spectator/region/([^/]+)/puuid/(.+))";

 private:
  struct Script {
    std::deque<ScriptedReply> replies;
  };
  void route(const char* pattern, Script& script);
  void answer(Script& script, const httplib::Request& req, httplib::Response& res);
  void answer_history(const httplib::Request& req, httplib::Response& res);

  std::string host_;
  HttpsServer server_;
  mutable std::mutex mutex_;
  std::string token_;
  bool check_token_ = false;
  Script history_;
  std::map<std::string, Script> player_history_;
  Script spectator_;
};

// Returns once the server's accept loop answers (then forgets that request).
// Call it before a server that may not have been asked anything is destroyed.
void wait_until_serving(HttpsServer& server);

}  // namespace fakes
