#pragma once
// The named fake servers the HTTP agent tests talk to, on both platforms: in
// the test process on Linux, in win32_fake_server beside Wine on Windows.
//   LOOPBACK, SILENT  self-signed for 127.0.0.1 (SILENT never answers)
//   FOREIGN           self-signed for client.example.test
//   GATEWAY           issued by the test CA for hn10.gateway.test
//   WRONG_NAME        issued by the test CA for other.gateway.test
//   RELEASES          issued by the test CA for releases.test
//   PLAIN             plain HTTP
//   NO_HANDSHAKE      accepts connections and never speaks
//   REFUSED           a port nothing listens on
// Every TLS server answers the same routes (echo, statuses, sizes, redirects,
// a stalled and a trickled body); LOOPBACK also tells how many requests each
// server has seen ("/count/NAME", "/count/NAME/PATH").

#include <map>
#include <memory>
#include <string>

#include "fakes/https_server.h"
#include "fakes/test_certs.h"

namespace fakes {

class AgentScene {
 public:
  AgentScene();
  ~AgentScene();
  AgentScene(const AgentScene&) = delete;
  AgentScene& operator=(const AgentScene&) = delete;

  // NAME_PORT for every server, and CA_FILE.
  std::map<std::string, std::string> entries() const;
  const TestCa& ca() const { return ca_; }

 private:
  struct PlainServer;
  TestCa ca_;
  std::map<std::string, std::unique_ptr<HttpsServer>> servers_;
  SilentTcpServer no_handshake_;
  std::unique_ptr<PlainServer> plain_;
};

}  // namespace fakes
