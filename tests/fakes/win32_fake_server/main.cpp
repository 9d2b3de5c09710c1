// Serves the fake HTTPS servers that the Windows HTTP agent tests talk to and
// writes what they need to know (ports, the test CA's file) as NAME=VALUE
// lines to the file given as the only argument, then serves until killed.
//
//   win32_fake_server /path/to/fakes.env

#include <csignal>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "fakes/fake_release_source.h"
#include "fakes/https_server.h"

namespace {

void answer_text(httplib::Response& res, const std::string& text) { res.set_content(text, "text/plain"); }

void add_echo_routes(fakes::HttpsServer& server) {
  server.on_get("/echo", [](const httplib::Request& req, httplib::Response& res) {
    res.set_header("X-Seen", req.get_header_value("X-Probe"));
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
  server.on_get("/stall", [&server](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(10000, "application/octet-stream",
                             [&server](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset == 0) {
                                 sink.write("partial", 7);
                                 return true;
                               }
                               server.wait_until_stopped(std::chrono::seconds(5));
                               return false;
                             });
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: win32_fake_server FILE\n";
    return 2;
  }
  std::signal(SIGPIPE, SIG_IGN);
  // Blocked before any server thread starts, so that only sigwait below sees them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  fakes::TestCa ca;
  std::map<std::string, std::unique_ptr<fakes::HttpsServer>> servers;
  servers["LOOPBACK"] = std::make_unique<fakes::HttpsServer>();
  servers["SILENT"] = std::make_unique<fakes::HttpsServer>();
  servers["SILENT"]->set_silent(true);
  servers["FOREIGN"] = std::make_unique<fakes::HttpsServer>(fakes::self_signed_identity("client.example.test"));
  servers["GATEWAY"] = std::make_unique<fakes::HttpsServer>(ca.issue("hn10.gateway.test"));
  servers["WRONG_NAME"] = std::make_unique<fakes::HttpsServer>(ca.issue("other.gateway.test"));
  servers["RELEASES"] = std::make_unique<fakes::HttpsServer>(ca.issue("releases.test"));
  for (auto& [name, server] : servers) add_echo_routes(*server);

  // Request counts of every server, read through the loopback one.
  servers["LOOPBACK"]->on_get("/count/([A-Z_]+)", [&servers](const httplib::Request& req, httplib::Response& res) {
    auto found = servers.find(req.matches[1].str());
    if (found == servers.end()) {
      res.status = 404;
      return;
    }
    answer_text(res, std::to_string(found->second->request_count()));
  });
  fakes::SilentTcpServer no_handshake;
  // The updater's release places, scripted by the tests themselves.
  fakes::FakeReleaseSource release_source(ca);

  {
    std::ofstream out(std::string(argv[1]) + ".part");
    for (auto& [name, server] : servers) out << name << "_PORT=" << server->port() << "\n";
    out << "NO_HANDSHAKE_PORT=" << no_handshake.port() << "\n";
    out << "RELEASE_SOURCE_PORT=" << release_source.port() << "\n";
    out << "REFUSED_PORT=" << fakes::refused_port() << "\n";
    out << "CA_FILE=" << ca.cert_file() << "\n";
  }
  std::rename((std::string(argv[1]) + ".part").c_str(), argv[1]);

  int received = 0;
  sigwait(&stop_signals, &received);
  return 0;  // the servers stop and the CA file goes with the destructors
}
