// WinHTTP implementation of the HTTP agent, over the system's TLS stack.
//
// WinHTTP keeps the connections of a session alive by itself. Redirects are
// followed here rather than by WinHTTP, so that pinned host names and the
// redirect limit apply to every hop. Certificates are checked by WinHTTP
// against the system's roots; only when the options add trusted certificates
// or pin a host to another address does the agent check the chain and the
// host name itself, before the request leaves (see verify_peer).

#include <windows.h>
#include <wincrypt.h>
#include <winhttp.h>

#include <cstdio>
#include <cwctype>
#include <memory>

#include "base/ascii.h"
#include "platform/http_agent.h"
#include "platform/wide_text_win32.h"

namespace platform {

namespace {

struct InternetCloser {
  void operator()(HINTERNET handle) const {
    if (handle) WinHttpCloseHandle(handle);
  }
};
using Internet = std::unique_ptr<void, InternetCloser>;

struct StoreCloser {
  void operator()(HCERTSTORE store) const {
    if (store) CertCloseStore(store, 0);
  }
};
using CertStore = std::unique_ptr<void, StoreCloser>;

constexpr DWORD kUncheckedFlags = SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_DATE_INVALID |
                                  SECURITY_FLAG_IGNORE_CERT_CN_INVALID | SECURITY_FLAG_IGNORE_CERT_WRONG_USAGE;

std::string winhttp_error_text(DWORD code) {
  if (code == ERROR_WINHTTP_TIMEOUT) return "超时";
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
                                          FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      GetModuleHandleW(L"winhttp.dll"), code, 0, reinterpret_cast<wchar_t*>(&buffer),
                                      0, nullptr);
  if (!length) return system_error_text(code);
  std::wstring text(buffer, length);
  LocalFree(buffer);
  while (!text.empty() && std::iswspace(text.back())) text.pop_back();
  return narrow(text) + " (" + std::to_string(code) + ")";
}

// Every certificate of a PEM file, in a store of its own.
base::Result<CertStore> load_pem_certificates(const std::string& path) {
  auto text = read_certificate_file(path);
  if (!text) return base::err(text.error());
  CertStore store(CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, CERT_STORE_CREATE_NEW_FLAG, nullptr));
  if (!store) return base::err("无法创建证书库: " + system_error_text(GetLastError()));
  const std::string_view begin = "-----BEGIN CERTIFICATE-----";
  const std::string_view end = "-----END CERTIFICATE-----";
  std::size_t added = 0;
  for (std::size_t at = text->find(begin); at != std::string::npos; at = text->find(begin, at + 1)) {
    const std::size_t stop = text->find(end, at);
    if (stop == std::string::npos) break;
    const std::string block = text->substr(at, stop + end.size() - at);
    DWORD size = 0;
    if (!CryptStringToBinaryA(block.c_str(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER, nullptr,
                              &size, nullptr, nullptr)) {
      continue;
    }
    std::string der(size, '\0');
    CryptStringToBinaryA(block.c_str(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER,
                         reinterpret_cast<BYTE*>(der.data()), &size, nullptr, nullptr);
    if (CertAddEncodedCertificateToStore(store.get(), X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                                         size, CERT_STORE_ADD_ALWAYS, nullptr)) {
      ++added;
    }
  }
  if (added == 0) return base::err("证书文件中没有证书 " + path);
  return store;
}

struct ParsedUrl {
  bool secure = false;
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring path;  // path and query
  std::wstring user;
  std::wstring password;
};

std::optional<ParsedUrl> parse_url(const std::string& url) {
  std::wstring wide = widen(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwSchemeLength = static_cast<DWORD>(-1);
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  parts.dwUserNameLength = static_cast<DWORD>(-1);
  parts.dwPasswordLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts)) return std::nullopt;
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return std::nullopt;
  ParsedUrl parsed;
  parsed.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  parsed.host.assign(parts.lpszHostName, parts.dwHostNameLength);
  parsed.port = parts.nPort;
  parsed.path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  parsed.path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (parsed.path.empty()) parsed.path = L"/";
  if (parts.lpszUserName) parsed.user.assign(parts.lpszUserName, parts.dwUserNameLength);
  if (parts.lpszPassword) parsed.password.assign(parts.lpszPassword, parts.dwPasswordLength);
  return parsed;
}

// "scheme://[user:password@]host[:port]" as WinHTTP's proxy name and its login.
struct ProxySetting {
  std::wstring server;
  std::wstring user;
  std::wstring password;
};

std::optional<ProxySetting> parse_proxy(const std::string& proxy) {
  if (proxy.empty()) return std::nullopt;
  std::string_view rest = proxy;
  if (auto scheme = rest.find("://"); scheme != std::string_view::npos) rest.remove_prefix(scheme + 3);
  ProxySetting setting;
  if (auto at = rest.rfind('@'); at != std::string_view::npos) {
    std::string_view login = rest.substr(0, at);
    auto colon = login.find(':');
    setting.user = widen(login.substr(0, colon));
    if (colon != std::string_view::npos) setting.password = widen(login.substr(colon + 1));
    rest.remove_prefix(at + 1);
  }
  while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  setting.server = widen(rest);
  return setting;
}

std::string resolve_location(const std::string& base, const std::string& location) {
  if (location.find("://") != std::string::npos) return location;
  const std::size_t authority = base.find("://");
  const std::size_t path_start = base.find('/', authority == std::string::npos ? 0 : authority + 3);
  const std::string origin = base.substr(0, path_start);
  if (location.rfind("//", 0) == 0) return base.substr(0, authority + 1) + location;
  if (!location.empty() && location.front() == '/') return origin + location;
  std::string directory = path_start == std::string::npos ? "/" : base.substr(path_start);
  directory = directory.substr(0, directory.find_first_of("?#"));
  directory = directory.substr(0, directory.rfind('/') + 1);
  return origin + directory + location;
}

std::vector<HttpHeader> parse_raw_headers(const std::wstring& raw) {
  std::vector<HttpHeader> headers;
  std::string text = narrow(raw);
  std::size_t at = text.find("\r\n");  // skips the status line
  while (at != std::string::npos && at + 2 < text.size()) {
    const std::size_t start = at + 2;
    at = text.find("\r\n", start);
    std::string line = text.substr(start, at == std::string::npos ? std::string::npos : at - start);
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::size_t value = colon + 1;
    while (value < line.size() && (line[value] == ' ' || line[value] == '\t')) ++value;
    std::string name = line.substr(0, colon);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    std::string content = line.substr(value);
    while (!content.empty() && (content.back() == ' ' || content.back() == '\t')) content.pop_back();
    headers.push_back({std::move(name), std::move(content)});
  }
  return headers;
}

// What the status callback needs to check the peer before the request leaves.
struct PeerCheck {
  std::wstring expected_host;
  HCERTSTORE extra_roots = nullptr;  // may be null
  bool rejected = false;
  std::string why;
};

std::string hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "%lx", static_cast<unsigned long>(value));
  return text;
}

bool root_is_extra(PCCERT_CHAIN_CONTEXT chain, HCERTSTORE extra_roots) {
  if (!extra_roots || chain->cChain == 0) return false;
  const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
  if (simple->cElement == 0) return false;
  PCCERT_CONTEXT root = simple->rgpElement[simple->cElement - 1]->pCertContext;
  PCCERT_CONTEXT found = CertFindCertificateInStore(extra_roots, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, root, nullptr);
  if (!found) return false;
  CertFreeCertificateContext(found);
  return true;
}

// The chain must end at a system root or at one of the extra roots, and the
// certificate must name the expected host.
std::optional<std::string> verify_peer(HINTERNET request, const PeerCheck& check) {
  PCCERT_CONTEXT certificate = nullptr;
  DWORD size = sizeof certificate;
  if (!WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &certificate, &size) || !certificate) {
    return "无法取得服务器证书";
  }
  CertStore others(CertOpenStore(CERT_STORE_PROV_COLLECTION, 0, 0, 0, nullptr));
  if (others) {
    CertAddStoreToCollection(others.get(), certificate->hCertStore, 0, 0);
    if (check.extra_roots) CertAddStoreToCollection(others.get(), check.extra_roots, 0, 0);
  }
  CERT_CHAIN_PARA chain_para{};
  chain_para.cbSize = sizeof chain_para;
  PCCERT_CHAIN_CONTEXT chain = nullptr;
  const bool built = CertGetCertificateChain(nullptr, certificate, nullptr, others.get(), &chain_para, 0, nullptr, &chain);
  CertFreeCertificateContext(certificate);
  if (!built || !chain) return "无法验证服务器证书链";

  // The chain's own verdict first: some TLS stacks' SSL policy lets a partial
  // chain pass.
  const bool extra_root = root_is_extra(chain, check.extra_roots);
  const DWORD trust = chain->TrustStatus.dwErrorStatus;
  if (trust != CERT_TRUST_NO_ERROR && !(extra_root && trust == CERT_TRUST_IS_UNTRUSTED_ROOT)) {
    CertFreeCertificateChain(chain);
    return "服务器证书链不受信任 (0x" + hex(trust) + ")";
  }
  std::wstring host = check.expected_host;
  SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
  ssl.cbSize = sizeof ssl;
  ssl.dwAuthType = AUTHTYPE_SERVER;
  ssl.fdwChecks = extra_root ? SECURITY_FLAG_IGNORE_UNKNOWN_CA : 0;
  ssl.pwszServerName = host.data();
  CERT_CHAIN_POLICY_PARA policy{};
  policy.cbSize = sizeof policy;
  policy.pvExtraPolicyPara = &ssl;
  CERT_CHAIN_POLICY_STATUS status{};
  status.cbSize = sizeof status;
  const bool checked = CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &status);
  CertFreeCertificateChain(chain);
  if (!checked) return "无法验证服务器证书";
  if (status.dwError != 0) return "服务器证书无效: " + system_error_text(status.dwError);
  return std::nullopt;
}

void CALLBACK on_status(HINTERNET request, DWORD_PTR context, DWORD status, LPVOID, DWORD) {
  if (status != WINHTTP_CALLBACK_STATUS_SENDING_REQUEST || context == 0) return;
  auto* check = reinterpret_cast<PeerCheck*>(context);
  if (auto failure = verify_peer(request, *check)) {
    check->rejected = true;
    check->why = *failure;
    // Closing the handle here cancels the request before its bytes go out.
    WinHttpCloseHandle(request);
  }
}

DWORD millis(base::Millis duration) {
  return duration.count() <= 0 ? 0 : static_cast<DWORD>(duration.count());
}

HINTERNET open_session(const std::string& user_agent, const std::optional<ProxySetting>& proxy) {
  const std::wstring agent = widen(user_agent);
  const wchar_t* agent_text = agent.empty() ? nullptr : agent.c_str();
  HINTERNET session =
      proxy ? WinHttpOpen(agent_text, WINHTTP_ACCESS_TYPE_NAMED_PROXY, proxy->server.c_str(), WINHTTP_NO_PROXY_BYPASS, 0)
            : WinHttpOpen(agent_text, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  if (!session) return nullptr;
  DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
  if (!WinHttpSetOption(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols)) {
    // Systems before Windows 11 know no TLS 1.3 flag.
    protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
    if (!WinHttpSetOption(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols)) {
      WinHttpCloseHandle(session);
      return nullptr;
    }
  }
  DWORD no_redirects = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  WinHttpSetOption(session, WINHTTP_OPTION_REDIRECT_POLICY, &no_redirects, sizeof no_redirects);
  WinHttpSetStatusCallback(session, on_status, WINHTTP_CALLBACK_FLAG_SEND_REQUEST, 0);
  return session;
}

}  // namespace

struct HttpAgent::Impl {
  HttpAgentOptions options;
  Internet direct;  // loopback requests, and everything when no proxy is set
  Internet proxied;
  std::optional<ProxySetting> proxy;
  CertStore extra_roots;

  HttpResponse perform_once(const HttpRequest& request, const std::string& method, const std::string& body) const;
  HttpResponse perform(const HttpRequest& request) const;
};

HttpAgent::HttpAgent(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpAgent::~HttpAgent() = default;

const HttpAgentOptions& HttpAgent::options() const { return impl_->options; }

base::Result<std::shared_ptr<HttpAgent>> HttpAgent::create(HttpAgentOptions options) {
  auto impl = std::make_unique<Impl>();
  if (!options.extra_ca_file.empty()) {
    auto roots = load_pem_certificates(options.extra_ca_file);
    if (!roots) return base::err(roots.error());
    impl->extra_roots = std::move(*roots);
  }
  impl->direct.reset(open_session(options.user_agent, std::nullopt));
  if (!impl->direct) return base::err("WinHTTP 初始化失败: " + winhttp_error_text(GetLastError()));
  impl->proxy = parse_proxy(options.proxy);
  if (impl->proxy) {
    impl->proxied.reset(open_session(options.user_agent, impl->proxy));
    if (!impl->proxied) return base::err("WinHTTP 初始化失败: " + winhttp_error_text(GetLastError()));
  }
  impl->options = std::move(options);
  return std::make_shared<HttpAgent>(std::move(impl));
}

HttpResponse HttpAgent::send(const HttpRequest& request) const { return impl_->perform(request); }

HttpResponse HttpAgent::Impl::perform(const HttpRequest& request) const {
  const bool loopback_unchecked = skips_certificate_checks(options, request.url);
  const bool follow = options.follow_redirects && !loopback_unchecked;
  HttpRequest hop = request;
  std::string method = request.method;
  std::string body = request.body;
  for (long redirects = 0;; ++redirects) {
    HttpResponse response = perform_once(hop, method, body);
    if (!follow || response.outcome != HttpOutcome::Complete || !is_redirect_status(response.status)) return response;
    auto location = response.header("location");
    if (!location) return response;
    if (redirects >= options.max_redirects) {
      HttpResponse failed;
      failed.error = "重定向次数超过 " + std::to_string(options.max_redirects);
      return failed;
    }
    hop.url = resolve_location(hop.url, *location);
    if (response.status == 303 || ((response.status == 301 || response.status == 302) && method == "POST")) {
      method = "GET";
      body.clear();
    }
  }
}

HttpResponse HttpAgent::Impl::perform_once(const HttpRequest& request, const std::string& method,
                                           const std::string& body) const {
  HttpResponse response;
  const auto url = parse_url(request.url);
  if (!url) {
    response.error = "无效的地址: " + request.url;
    return response;
  }
  const bool loopback_unchecked = skips_certificate_checks(options, request.url);
  const std::string host = narrow(url->host);

  std::wstring connect_host = url->host;
  bool pinned = false;
  for (const auto& pin : options.pins) {
    if (base::ascii_iequals(pin.host, host) && pin.port == url->port) {
      connect_host = widen(pin.address);
      pinned = true;
      break;
    }
  }

  HINTERNET session = (proxy && !loopback_unchecked) ? proxied.get() : direct.get();
  Internet connection(WinHttpConnect(session, connect_host.c_str(), url->port, 0));
  if (!connection) {
    response.error = winhttp_error_text(GetLastError());
    return response;
  }
  const std::wstring verb = widen(method);
  Internet handle(WinHttpOpenRequest(connection.get(), verb.c_str(), url->path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                     WINHTTP_DEFAULT_ACCEPT_TYPES, url->secure ? WINHTTP_FLAG_SECURE : 0));
  if (!handle) {
    response.error = winhttp_error_text(GetLastError());
    return response;
  }
  HINTERNET req = handle.get();

  // The handshake counts towards the connect time-out; the wait for the
  // answer and every read of its body get the read time-out. The wait for the
  // answer is set before sending: Wine takes it from the request at that point
  // (and bounds its TLS handshake by it as well).
  const DWORD connect_ms = millis(options.connect_timeout);
  const DWORD read_ms = millis(options.read_timeout);
  WinHttpSetTimeouts(req, connect_ms, connect_ms, connect_ms, connect_ms);
  WinHttpSetOption(req, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, const_cast<DWORD*>(&read_ms), sizeof read_ms);

  PeerCheck check;
  // Checked here too: a strict request to a loopback address, because Wine
  // hands kept-alive connections of one session to another, so an unchecked
  // loopback connection could otherwise serve it.
  const bool to_loopback = connect_host == L"127.0.0.1";
  const bool own_check = url->secure && !loopback_unchecked && (pinned || extra_roots || to_loopback);
  if (url->secure && (loopback_unchecked || own_check)) {
    DWORD flags = loopback_unchecked ? kUncheckedFlags : 0;
    if (own_check && extra_roots) flags |= SECURITY_FLAG_IGNORE_UNKNOWN_CA;
    if (own_check && pinned) flags |= SECURITY_FLAG_IGNORE_CERT_CN_INVALID;
    WinHttpSetOption(req, WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags);
  }
  if (own_check) {
    check.expected_host = url->host;
    check.extra_roots = extra_roots.get();
  }
  if (proxy && !loopback_unchecked) {
    if (!proxy->user.empty()) {
      WinHttpSetOption(req, WINHTTP_OPTION_PROXY_USERNAME, const_cast<wchar_t*>(proxy->user.c_str()),
                       static_cast<DWORD>(proxy->user.size()));
      WinHttpSetOption(req, WINHTTP_OPTION_PROXY_PASSWORD, const_cast<wchar_t*>(proxy->password.c_str()),
                       static_cast<DWORD>(proxy->password.size()));
    }
  }

  std::wstring headers;
  if (pinned) {
    headers += L"Host: " + url->host;
    const INTERNET_PORT default_port = url->secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
    if (url->port != default_port) headers += L":" + std::to_wstring(url->port);
    headers += L"\r\n";
  }
  for (const auto& header : request.headers) headers += widen(header.name) + L": " + widen(header.value) + L"\r\n";
  if (!headers.empty()) {
    WinHttpAddRequestHeaders(req, headers.c_str(), static_cast<DWORD>(headers.size()),
                             WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE);
  }

  const DWORD body_length = static_cast<DWORD>(body.size());
  const BOOL sent = WinHttpSendRequest(req, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                                       body.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(body.data()),
                                       body_length, body_length, own_check ? reinterpret_cast<DWORD_PTR>(&check) : 0);
  if (check.rejected) {
    handle.release();  // closed by the status callback
    response.error = check.why;
    response.certificate_refused = true;
    return response;
  }
  if (sent) WinHttpSetOption(req, WINHTTP_OPTION_RECEIVE_TIMEOUT, const_cast<DWORD*>(&read_ms), sizeof read_ms);
  if (!sent || !WinHttpReceiveResponse(req, nullptr)) {
    const DWORD error = GetLastError();
    response.certificate_refused = error == ERROR_WINHTTP_SECURE_FAILURE;
    response.error = error == ERROR_WINHTTP_TIMEOUT && sent
                         ? "读取超时 (" + std::to_string(options.read_timeout.count()) + " ms)"
                         : winhttp_error_text(error);
    return response;
  }

  DWORD status = 0;
  DWORD size = sizeof status;
  WinHttpQueryHeaders(req, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX, &status,
                      &size, WINHTTP_NO_HEADER_INDEX);
  DWORD raw_size = 0;
  WinHttpQueryHeaders(req, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &raw_size,
                      WINHTTP_NO_HEADER_INDEX);
  std::wstring raw(raw_size / sizeof(wchar_t) + 1, L'\0');
  raw_size = static_cast<DWORD>(raw.size() * sizeof(wchar_t));
  if (WinHttpQueryHeaders(req, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, raw.data(), &raw_size,
                          WINHTTP_NO_HEADER_INDEX)) {
    raw.resize(raw_size / sizeof(wchar_t));
    response.headers = parse_raw_headers(raw);
  }
  response.status = static_cast<int>(status);

  std::string& received = response.body;
  char buffer[16384];
  for (;;) {
    const std::size_t room = request.body_limit - received.size();
    if (room == 0) {
      // One byte more tells a body of exactly the limit from a longer one.
      char probe;
      DWORD extra = 0;
      if (WinHttpReadData(req, &probe, 1, &extra) && extra == 0) break;
      response.truncated = true;
      break;
    }
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(room < sizeof buffer ? room : sizeof buffer);
    if (!WinHttpReadData(req, buffer, want, &got)) {
      const DWORD error = GetLastError();
      response.outcome = HttpOutcome::BodyFailed;
      response.error = error == ERROR_WINHTTP_TIMEOUT
                           ? "读取超时 (" + std::to_string(options.read_timeout.count()) + " ms)"
                           : winhttp_error_text(error);
      response.body.clear();
      return response;
    }
    if (got == 0) break;
    received.append(buffer, got);
  }
  response.outcome = HttpOutcome::Complete;
  return response;
}

}  // namespace platform
