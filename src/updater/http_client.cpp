#include <cctype>
#include <string>

#include "base/ascii.h"
#include "base/unicode.h"
#include "updater/updater.h"

namespace updater {

namespace {

constexpr base::Millis kConnectTimeout{4'000};

using base::ascii_lower;

bool starts_with_ascii_ci(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && base::ascii_iequals(text.substr(0, prefix.size()), prefix);
}

// Host names, IPv4 addresses and bracketed IPv6 addresses, as a client takes them.
bool is_host(std::string_view host) {
  if (host.empty()) return false;
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return false;
    for (char c : host.substr(1, host.size() - 2)) {
      if (base::hex_digit_value(c) < 0 && c != ':' && c != '.') return false;
    }
    return true;
  }
  for (char c : host) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.' && c != '_') return false;
  }
  return true;
}

bool is_port(std::string_view port) {
  if (port.empty() || port.size() > 5) return false;
  unsigned value = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value >= 1 && value <= 65535;
}

// scheme://[user[:password]@]host[:port] with nothing after it.
bool is_proxy_address(std::string_view address) {
  const auto scheme_end = address.find("://");
  if (scheme_end == std::string_view::npos) return false;
  std::string_view rest = address.substr(scheme_end + 3);
  if (rest.find_first_of("/?# \t\r\n") != std::string_view::npos) return false;
  if (const auto at = rest.rfind('@'); at != std::string_view::npos) {
    if (at == 0) return false;
    rest.remove_prefix(at + 1);
  }
  std::string_view host = rest;
  if (!rest.empty() && rest.front() == '[') {
    const auto close = rest.find(']');
    if (close == std::string_view::npos) return false;
    host = rest.substr(0, close + 1);
    std::string_view after = rest.substr(close + 1);
    if (!after.empty() && (after.front() != ':' || !is_port(after.substr(1)))) return false;
  } else if (const auto colon = rest.find(':'); colon != std::string_view::npos) {
    host = rest.substr(0, colon);
    if (!is_port(rest.substr(colon + 1))) return false;
  }
  return is_host(host);
}

}  // namespace

std::string normalise_proxy(std::string_view text) {
  std::string proxy(text);
  if (!starts_with_ascii_ci(proxy, "http://") && !starts_with_ascii_ci(proxy, "https://")) {
    proxy = "http://" + proxy;
  }
  while (!proxy.empty() && proxy.back() == '/') proxy.pop_back();
  return is_proxy_address(proxy) ? proxy : std::string();
}

std::string proxy_from_internet_settings(std::optional<uint32_t> enable, std::optional<std::string> server) {
  if (!enable || *enable == 0 || !server) return {};
  std::string_view text = base::trim_white_space(*server);
  if (text.empty()) return {};
  if (text.find('=') == std::string_view::npos) return normalise_proxy(text);
  while (true) {
    const auto semicolon = text.find(';');
    std::string_view entry = text.substr(0, semicolon);
    if (const auto equals = entry.find('='); equals != std::string_view::npos) {
      const std::string name = ascii_lower(base::trim_white_space(entry.substr(0, equals)));
      if (name == "http" || name == "https") {
        std::string_view value = base::trim_white_space(entry.substr(equals + 1));
        return value.empty() ? std::string() : normalise_proxy(value);
      }
    }
    if (semicolon == std::string_view::npos) return {};
    text.remove_prefix(semicolon + 1);
  }
}

UserProxy proxy_from_environment(const std::function<std::optional<std::string>(const char*)>& lookup) {
  UserProxy result;
  for (const char* name : {"https_proxy", "HTTPS_PROXY", "http_proxy"}) {
    auto value = lookup(name);
    if (!value) continue;
    std::string_view text = base::trim_white_space(*value);
    if (text.empty()) continue;
    result.proxy = normalise_proxy(text);
    break;
  }
  std::optional<std::string> bypass = lookup("no_proxy");
  if (!bypass || bypass->empty()) bypass = lookup("NO_PROXY");
  if (bypass) {
    std::string_view list = *bypass;
    while (!list.empty()) {
      const auto comma = list.find(',');
      std::string entry = ascii_lower(base::trim_white_space(list.substr(0, comma)));
      if (!entry.empty()) result.bypass.push_back(std::move(entry));
      if (comma == std::string_view::npos) break;
      list.remove_prefix(comma + 1);
    }
  }
  return result;
}

bool bypasses_proxy(const std::vector<std::string>& bypass, std::string_view host) {
  const std::string name = ascii_lower(host);
  for (std::string_view entry : bypass) {
    if (entry == "*") return true;
    while (!entry.empty() && entry.front() == '.') entry.remove_prefix(1);
    if (entry.empty()) continue;
    // "host:port" entries name the host.
    if (entry.front() != '[') {
      if (const auto colon = entry.find(':'); colon != std::string_view::npos && entry.find(':', colon + 1) == std::string_view::npos) {
        entry = entry.substr(0, colon);
      }
    }
    if (name == entry) return true;
    if (name.size() > entry.size() && name.compare(name.size() - entry.size(), entry.size(), entry) == 0 &&
        name[name.size() - entry.size() - 1] == '.') {
      return true;
    }
  }
  return false;
}

platform::HttpResponse UpdaterHttpClient::get(const std::string& url, std::vector<platform::HttpHeader> headers,
                                              std::size_t body_limit) const {
  const auto& agent = direct_ && bypasses_proxy(bypass_, platform::url_host(url)) ? direct_ : proxied_;
  return agent->get(url, std::move(headers), body_limit);
}

base::Result<UpdaterHttpClient> build_http_agent(base::Millis read_timeout, const UpdaterOptions& options,
                                                 const UserProxy& proxy) {
  platform::HttpAgentOptions agent;
  agent.connect_timeout = kConnectTimeout;
  agent.read_timeout = read_timeout;
  agent.follow_redirects = true;
  agent.extra_ca_file = options.extra_ca_file;
  agent.pins = options.pins;
  agent.user_agent = "VorlinkTolvyHelper/" + std::string(kCurrentVersion);
  // A broken proxy setting only removes the proxy.
  agent.proxy = proxy.proxy.empty() ? std::string() : normalise_proxy(proxy.proxy);

  UpdaterHttpClient client;
  client.proxy_ = agent.proxy;
  if (!agent.proxy.empty() && !proxy.bypass.empty()) {
    auto direct_options = agent;
    direct_options.proxy.clear();
    auto direct = platform::HttpAgent::create(std::move(direct_options));
    if (!direct) return base::err(direct.error());
    client.direct_ = std::move(*direct);
    client.bypass_ = proxy.bypass;
  }
  auto proxied = platform::HttpAgent::create(std::move(agent));
  if (!proxied) return base::err(proxied.error());
  client.proxied_ = std::move(*proxied);
  return client;
}

base::Result<UpdaterHttpClient> build_http_agent(base::Millis read_timeout, const UpdaterOptions& options) {
  return build_http_agent(read_timeout, options, options.proxy ? *options.proxy : user_proxy());
}

}  // namespace updater
