#include "platform/http_agent.h"

#include "base/ascii.h"
#include "base/file.h"
#include "base/utf8_path.h"

namespace platform {

namespace {
std::string_view url_scheme(std::string_view url) {
  auto colon = url.find("://");
  if (colon == std::string_view::npos || colon == 0) return {};
  return url.substr(0, colon);
}
}  // namespace

HttpAgentOptions loopback_agent_options(base::Millis connect_timeout, base::Millis read_timeout) {
  HttpAgentOptions options;
  options.connect_timeout = connect_timeout;
  options.read_timeout = read_timeout;
  options.accept_self_signed_loopback = true;
  options.follow_redirects = false;
  return options;
}

std::optional<std::string> HttpResponse::header(std::string_view name) const {
  for (const auto& h : headers) {
    if (base::ascii_iequals(h.name, name)) return h.value;
  }
  return std::nullopt;
}

std::string url_host(std::string_view url) {
  auto scheme = url_scheme(url);
  if (scheme.empty()) return {};
  std::string_view rest = url.substr(scheme.size() + 3);
  auto end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  auto at = authority.rfind('@');
  if (at != std::string_view::npos) authority = authority.substr(at + 1);
  if (!authority.empty() && authority.front() == '[') {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return {};
    return std::string(authority.substr(1, close - 1));
  }
  return std::string(authority.substr(0, authority.find(':')));
}

bool skips_certificate_checks(const HttpAgentOptions& options, std::string_view url) {
  return options.accept_self_signed_loopback && base::ascii_iequals(url_scheme(url), "https") &&
         url_host(url) == "127.0.0.1";
}

bool is_redirect_status(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

base::Result<std::string> read_certificate_file(const std::string& path) {
  auto text = base::read_file(base::path_from_utf8(path));
  if (!text) return base::err("无法读取证书文件 " + path);
  return text;
}

HttpResponse HttpAgent::get(std::string url, std::vector<HttpHeader> headers,
                            std::size_t body_limit) const {
  HttpRequest request;
  request.url = std::move(url);
  request.headers = std::move(headers);
  request.body_limit = body_limit;
  return send(request);
}

HttpResponse HttpAgent::post(std::string url, std::vector<HttpHeader> headers, std::string body,
                             std::size_t body_limit) const {
  HttpRequest request;
  request.method = "POST";
  request.url = std::move(url);
  request.headers = std::move(headers);
  request.body = std::move(body);
  request.body_limit = body_limit;
  return send(request);
}

}  // namespace platform
