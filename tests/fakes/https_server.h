#pragma once
// A real HTTPS server on 127.0.0.1 (a free port) for tests of everything that
// talks to the game client, the game or the gateway.
//
//   fakes::HttpsServer server;                       // self-signed for 127.0.0.1
//   server.on_get("/lol-gameflow/v1/session", [](const httplib::Request&, httplib::Response& res) {
//     res.set_content(R"({"phase":"Lobby"})", "application/json");
//   });
//   agent.get(server.url("/lol-gameflow/v1/session"));
//
// Handlers are registered before requests are sent. Destroy the agents that
// talked to a server before the server (idle kept-alive connections then close
// at once instead of waiting for the server's keep-alive limit).

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fakes/test_certs.h"

namespace fakes {

struct RecordedRequest {
  std::string method;
  std::string path;    // without the query
  std::string target;  // as sent: path and query
  httplib::Headers headers;
  std::string body;
  int remote_port = -1;  // the client's port: equal ports mean one reused connection
};

class HttpsServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  explicit HttpsServer(const Identity& identity = self_signed_identity());
  // On the fixed port `port` of 127.0.0.1 (a real service's own port, for a
  // program that cannot be told another; the program tests run in a network
  // namespace of their own, see app/program_harness.h).
  HttpsServer(const Identity& identity, int port);
  ~HttpsServer();
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  int port() const { return port_; }
  // "https://127.0.0.1:{port}{path}".
  std::string url(std::string_view path = "") const;
  // "https://{host}:{port}{path}", for a host pinned to 127.0.0.1.
  std::string url_for_host(std::string_view host, std::string_view path = "") const;

  // Patterns are httplib's regular expressions over the path (no query).
  void on_get(const std::string& pattern, Handler handler);
  void on_post(const std::string& pattern, Handler handler);
  // Answer GET of exactly `path` (no pattern) with this status and body. Serving
  // the same path again replaces the answer, also while the server runs.
  // (Handlers of on_get are kept in order; the first match answers.)
  void serve(const std::string& path, int status, std::string body,
             std::string content_type = "application/json");

  // Every request without "Authorization: Basic base64(user:password)" gets 401.
  void require_basic_auth(std::string user, std::string password);
  // Accept connections and read requests, but never answer (until stop).
  void set_silent(bool silent) { silent_ = silent; }
  // Hold every answer this long (a slow peer; 0: answer at once).
  void set_reply_delay(std::chrono::milliseconds delay) { reply_delay_ms_ = delay.count(); }

  std::vector<RecordedRequest> requests() const;
  std::size_t request_count() const;
  // Requests whose path equals `path`.
  std::size_t request_count(std::string_view path) const;
  void clear_requests();

  // Blocks the calling handler until the server stops; for stalled answers.
  void hold_until_stopped() const;
  // Waits at most `timeout` for the server to stop; true when it did.
  bool wait_until_stopped(std::chrono::milliseconds timeout) const;

  void stop();

 private:
  httplib::Server::HandlerResponse before_routing(const httplib::Request& req, httplib::Response& res);

  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<bool> silent_{false};
  std::atomic<long long> reply_delay_ms_{0};
  std::atomic<bool> listen_ended_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable stopped_cv_;
  bool stopped_ = false;
  std::vector<RecordedRequest> requests_;
  std::optional<std::string> expected_auth_;
  struct Canned {
    int status;
    std::string body;
    std::string content_type;
  };
  std::map<std::string, Canned> canned_;
};

// "Basic " + base64("user:password"), computed independently of the program's code.
std::string basic_auth_value(const std::string& user, const std::string& password);
bool has_basic_auth(const httplib::Request& req, const std::string& user, const std::string& password);

// Listens on 127.0.0.1 and never accepts: connections complete in the kernel
// and then nothing happens, not even the TLS handshake.
class SilentTcpServer {
 public:
  SilentTcpServer();
  ~SilentTcpServer();
  SilentTcpServer(const SilentTcpServer&) = delete;
  SilentTcpServer& operator=(const SilentTcpServer&) = delete;
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A port on 127.0.0.1 where nothing listens (connections are refused).
int refused_port();

}  // namespace fakes
