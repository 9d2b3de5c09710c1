#pragma once
// The outside places the updater reads (the product's site and page, the raw
// file mirror, the code-hosting site and its API) as path prefixes of one
// HTTPS server on 127.0.0.1 for the host kHost (pin it to 127.0.0.1), whose
// certificate a test CA issued, so agents check it as they check the real
// ones. Every GET is answered from a script
// of exact paths (the query is not part of the path); anything unscripted is
// a 404.
//
// Test programs of another process (the Windows tests under Wine) script it
// over HTTPS:
//   POST /__script?path=P&status=N[&location=L][&type=T][&padding=N]   body: the answer's body
//   GET  /__requests?prefix=P   one line per GET whose path begins with P:
//                               target TAB User-Agent TAB Accept

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "fakes/https_server.h"
#include "fakes/test_certs.h"

namespace fakes {

struct ScriptedAnswer {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  std::string location;  // sent as "Location" when not empty
  // Bytes 'n' inserted before the body's last two bytes: a large document
  // (a long JSON string) without sending it to the fake first.
  std::size_t padding = 0;
};

class FakeReleaseSource {
 public:
  static constexpr const char* kHost = "releases.updater.test";

  explicit FakeReleaseSource(const TestCa& ca);

  int port() const { return server_.port(); }
  // "https://releases.updater.test:{port}{path}".
  std::string url(std::string_view path = "") const { return server_.url_for_host(kHost, path); }
  // Answers GET of exactly `path` so from now on.
  void script(const std::string& path, ScriptedAnswer answer);
  // The GET requests whose path begins with `prefix`, in arrival order.
  std::vector<RecordedRequest> requests(std::string_view prefix = "") const;

 private:
  HttpsServer server_;
  mutable std::mutex mutex_;
  std::map<std::string, ScriptedAnswer> answers_;
};

}  // namespace fakes
