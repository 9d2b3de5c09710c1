#pragma once
// Certificates for fake HTTPS servers, made with OpenSSL when a test needs them.

#include <memory>
#include <string>

namespace fakes {

// A server's certificate and private key, both PEM.
struct Identity {
  std::string cert_pem;
  std::string key_pem;
};

// A certificate for `host` (a DNS name, or an IPv4 address) signed by itself,
// like the game client's and the game's own certificates.
Identity self_signed_identity(const std::string& host = "127.0.0.1");

// A small certificate authority; agents trust it through
// HttpAgentOptions::extra_ca_file = ca.cert_file().
class TestCa {
 public:
  TestCa();
  ~TestCa();
  TestCa(const TestCa&) = delete;
  TestCa& operator=(const TestCa&) = delete;

  // A certificate naming `host` (DNS name or IPv4 address), signed by this CA.
  Identity issue(const std::string& host) const;
  const std::string& cert_pem() const;
  // A PEM file holding the CA certificate; removed with the CA.
  const std::string& cert_file() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace fakes
