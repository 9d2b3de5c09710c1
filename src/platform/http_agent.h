#pragma once
// The one blocking HTTP/1.1 client (over TLS) that every module uses to talk to
// the game client, the game, the regional gateway and the release servers.
//
// An agent keeps a small pool of connections and may be used from several
// threads at once. Certificates and host names are always verified, except
// that an agent made for the game's loopback services may accept a
// self-signed certificate from 127.0.0.1 (and from nothing else).

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/result.h"

namespace platform {

struct HttpHeader {
  std::string name;
  std::string value;
};

// Sends every connection for host:port to address instead of looking the name
// up; the certificate is still checked against host.
struct HostPin {
  std::string host;
  int port = 443;
  std::string address;
};

inline constexpr std::size_t kDefaultBodyLimit = 16u * 1024u * 1024u;

struct HttpAgentOptions {
  // Longest wait for the connection, the TLS handshake included.
  base::Millis connect_timeout{10'000};
  // Longest wait for any one read once connected (the answer's first byte
  // included). There is no overall limit on a request.
  base::Millis read_timeout{30'000};
  // For https://127.0.0.1 only: take the peer's certificate without checking
  // its chain or name. Such requests never use a proxy and never follow a
  // redirect, so the credentials they carry stay on this machine.
  bool accept_self_signed_loopback = false;
  bool follow_redirects = false;
  long max_redirects = 10;
  // "scheme://[user:password@]host[:port]"; empty: direct connections only
  // (proxy variables of the environment are ignored too).
  std::string proxy;
  // A PEM file of certificates trusted besides the system's roots.
  std::string extra_ca_file;
  std::vector<HostPin> pins;
  // Sent as "User-Agent" unless the request names its own; empty: none.
  std::string user_agent;
};

// An agent that talks only to the game's own servers on 127.0.0.1 (client
// API, Live Client Data API): self-signed certificates taken, no redirect.
HttpAgentOptions loopback_agent_options(base::Millis connect_timeout, base::Millis read_timeout);

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<HttpHeader> headers;
  // Sent as is; a POST with an empty body sends "Content-Length: 0".
  std::string body;
  // Bytes of the answer's body kept; a longer body is cut there without error.
  std::size_t body_limit = kDefaultBodyLimit;
};

enum class HttpOutcome {
  Complete,         // status, headers and body (possibly cut at the limit) arrived
  TransportFailed,  // no answer: name, connection, TLS, time-out before the status, redirects
  BodyFailed,       // the status and headers arrived, the body did not
};

struct HttpResponse {
  HttpOutcome outcome = HttpOutcome::TransportFailed;
  int status = 0;  // 0 when no answer arrived
  std::vector<HttpHeader> headers;
  std::string body;
  bool truncated = false;  // body cut at the request's limit
  std::string error;       // what went wrong, when outcome is not Complete
  // The peer's certificate (chain or name) failed the check: no answer was read.
  bool certificate_refused = false;

  // An answer arrived complete with a status below 400.
  bool ok() const { return outcome == HttpOutcome::Complete && status > 0 && status < 400; }
  bool answered() const { return outcome != HttpOutcome::TransportFailed; }
  // First header of that name, compared without regard to ASCII case.
  std::optional<std::string> header(std::string_view name) const;
};

class HttpAgent {
 public:
  // Fails only when the TLS layer cannot be set up (or the extra CA file
  // cannot be read); the error is the TLS layer's own description.
  static base::Result<std::shared_ptr<HttpAgent>> create(HttpAgentOptions options);

  ~HttpAgent();
  HttpAgent(const HttpAgent&) = delete;
  HttpAgent& operator=(const HttpAgent&) = delete;

  HttpResponse send(const HttpRequest& request) const;
  HttpResponse get(std::string url, std::vector<HttpHeader> headers = {},
                   std::size_t body_limit = kDefaultBodyLimit) const;
  HttpResponse post(std::string url, std::vector<HttpHeader> headers, std::string body,
                    std::size_t body_limit = kDefaultBodyLimit) const;

  const HttpAgentOptions& options() const;

  struct Impl;
  explicit HttpAgent(std::unique_ptr<Impl> impl);

 private:
  std::unique_ptr<Impl> impl_;
};

// The agents' portable rules, shared by the platform implementations.

// The host of an absolute URL, without brackets, user information or port;
// empty when the text is no absolute URL.
std::string url_host(std::string_view url);
// True when the request may skip certificate checks under these options.
bool skips_certificate_checks(const HttpAgentOptions& options, std::string_view url);
// 301, 302, 303, 307 and 308: the answers an agent that follows redirects
// follows when they carry a Location header.
bool is_redirect_status(int status);
// The whole file of extra certificates (a UTF-8 path); the error is
// "无法读取证书文件 {path}".
base::Result<std::string> read_certificate_file(const std::string& path);

}  // namespace platform
