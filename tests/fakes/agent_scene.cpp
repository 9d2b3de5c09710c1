/*
 * Builds a set of named local servers and hands their ports to tests as text entries. The
 * constructor creates the TLS servers first, then gives each the same routes in one loop, so a
 * server has to be in the map before that loop to get them. The request counters go on LOOPBACK
 * alone and find the other servers through the shared map. The plain HTTP server comes last and
 * runs its own thread, which its destructor stops and joins.
 */
#include "fakes/agent_scene.h"

#include <chrono>
#include <thread>

namespace fakes {

namespace {

using namespace std::chrono_literals;

void answer_text(httplib::Response& res, const std::string& text) { res.set_content(text, "text/plain"); }

void add_routes(HttpsServer& server) {
  server.on_get("/echo", [](const httplib::Request& req, httplib::Response& res) {
    res.set_header("X-Seen", req.get_header_value("X-Probe"));
    // The client's port shows connection reuse: differing numbers in two replies prove that they
    // came over separate connections.
    res.set_header("X-Remote-Port", std::to_string(req.remote_port));
    res.set_header("X-Host", req.get_header_value("Host"));
    res.set_header("X-User-Agent", req.get_header_value("User-Agent"));
    answer_text(res, "get:" + req.target);
  });
  server.on_post("/echo", [](const httplib::Request& req, httplib::Response& res) {
    res.set_header("X-Remote-Port", std::to_string(req.remote_port));
    answer_text(res, "post:" + req.body + ":" + req.get_header_value("Content-Length"));
  });
  server.serve("/missing", 404, R"({"message":"no"})");
  server.serve("/broken", 500, "boom");
  // Only the bare status is passed, with no redirect target; /start and /loop below are the
  // redirects that name one.
  server.serve("/moved", 302, "");
  server.serve("/big", 200, std::string(3 * 1024 * 1024, 'x'), "application/octet-stream");
  server.serve("/exact", 200, std::string(1000, 'y'), "application/octet-stream");
  server.serve("/empty", 200, "", "application/octet-stream");
  server.serve("/final", 200, "arrived");
  server.on_get("/start", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/final"); });
  server.on_get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
  server.on_get("/n/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
    answer_text(res, req.matches[1].str());
  });
  // 7 bytes, then nothing until the server stops (or 5 s pass).
  server.on_get("/stall", [&server](const httplib::Request&, httplib::Response& res) {
    // The declared length is 10000, so after the 7 bytes at offset 0 the client still expects
    // 9993. The next call comes with offset 7, waits, and returns false, which ends the reply
    // short of its length.
    res.set_content_provider(10000, "application/octet-stream",
                             [&server](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset == 0) {
                                 sink.write("partial", 7);
                                 return true;
                               }
                               server.wait_until_stopped(5s);
                               return false;
                             });
  });
  // Eight pieces of two bytes, 150 ms apart.
  server.on_get("/trickle", [](const httplib::Request&, httplib::Response& res) {
    // The offset grows by the bytes written, so the calls see 0, 2 and so on up to 14, and the one
    // at 16 ends the body. The sleep precedes each write, so the first piece is late too and the
    // whole body takes at least 1.2 s.
    res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
      if (offset >= 16) {
        sink.done();
        return true;
      }
      std::this_thread::sleep_for(150ms);
      sink.write("ab", 2);
      return true;
    });
  });
}

}  // namespace

struct AgentScene::PlainServer {
  PlainServer() {
    server.Get("/api/action", [](const httplib::Request& req, httplib::Response& res) {
      answer_text(res, req.get_param_value("cmd"));
    });
    port = server.bind_to_any_port("127.0.0.1");
    // The port is bound before the thread starts, so it is known at once. The wait that follows
    // matters for the destructor: stop() has no effect before the server listens, and join() would
    // then hang.
    serving = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(1ms);
  }
  ~PlainServer() {
    server.stop();
    serving.join();
  }
  httplib::Server server;
  int port = 0;
  std::thread serving;
};

AgentScene::AgentScene() {
  servers_["LOOPBACK"] = std::make_unique<HttpsServer>();
  servers_["SILENT"] = std::make_unique<HttpsServer>();
  servers_["SILENT"]->set_silent(true);
  servers_["FOREIGN"] = std::make_unique<HttpsServer>(self_signed_identity("client.example.test"));
  servers_["GATEWAY"] = std::make_unique<HttpsServer>(ca_.issue("hn10.gateway.test"));
  servers_["WRONG_NAME"] = std::make_unique<HttpsServer>(ca_.issue("other.gateway.test"));
  servers_["RELEASES"] = std::make_unique<HttpsServer>(ca_.issue("releases.test"));
  for (auto& [name, server] : servers_) add_routes(*server);
  auto counted = [this](const std::string& name, const std::string& path, httplib::Response& res) {
    // Uses find because operator[] would insert a null server for an unknown name.
    auto found = servers_.find(name);
    if (found == servers_.end()) {
      res.status = 404;
      return;
    }
    const std::size_t count = path.empty() ? found->second->request_count() : found->second->request_count(path);
    answer_text(res, std::to_string(count));
  };
  servers_["LOOPBACK"]->on_get("/count/([A-Z_]+)", [counted](const httplib::Request& req, httplib::Response& res) {
    counted(req.matches[1].str(), "", res);
  });
  // The name pattern admits no slash, so /count/GATEWAY/echo splits into "GATEWAY" and "/echo",
  // with the leading slash kept for the path lookup.
  servers_["LOOPBACK"]->on_get("/count/([A-Z_]+)(/.*)",
                               [counted](const httplib::Request& req, httplib::Response& res) {
                                 counted(req.matches[1].str(), req.matches[2].str(), res);
                               });
  plain_ = std::make_unique<PlainServer>();
}

// Defined here because deleting plain_ needs the complete PlainServer, which the header only
// declares.
AgentScene::~AgentScene() = default;

std::map<std::string, std::string> AgentScene::entries() const {
  std::map<std::string, std::string> out;
  for (const auto& [name, server] : servers_) out[name + "_PORT"] = std::to_string(server->port());
  out["PLAIN_PORT"] = std::to_string(plain_->port);
  out["NO_HANDSHAKE_PORT"] = std::to_string(no_handshake_.port());
  out["REFUSED_PORT"] = std::to_string(refused_port());
  out["CA_FILE"] = ca_.cert_file();
  return out;
}

}  // namespace fakes
