/*
 * Runs an httplib TLS server on a thread of its own, bound to loopback. Requests first pass
 * before_routing, which logs them and applies the delay, silence and password settings before a
 * registered handler may answer. One mutex guards the log, the canned answers, the password and
 * the stop flag, and its condition variable wakes stalled handlers at shutdown. Two plain TCP
 * helpers cover peers that never answer and ports that refuse connections.
 */
#include "fakes/https_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace fakes {

namespace {

// Returns null when the text holds no readable certificate, which the constructor checks. The BIO
// reads the string's memory without copying it; the caller owns the result.
X509* parse_cert(const std::string& pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  return cert;
}

EVP_PKEY* parse_key(const std::string& pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  return key;
}

std::string base64(const std::string& bytes) {
  // EVP_EncodeBlock writes 4 characters for each started group of 3 bytes and then a NUL: 5 bytes
  // need 8 + 1. Its return value leaves out the NUL, so the resize drops it.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

// Port 0 lets the kernel pick a free port, and getsockname reads back which one it was. Returns -1
// on failure; the descriptor stays the caller's to close.
int bind_loopback(int fd) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return -1;
  socklen_t len = sizeof addr;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return -1;
  return ntohs(addr.sin_port);
}

}  // namespace

std::string basic_auth_value(const std::string& user, const std::string& password) {
  return "Basic " + base64(user + ":" + password);
}

bool has_basic_auth(const httplib::Request& req, const std::string& user, const std::string& password) {
  return req.has_header("Authorization") && req.get_header_value("Authorization") == basic_auth_value(user, password);
}

HttpsServer::HttpsServer(const Identity& identity) : HttpsServer(identity, 0) {}

HttpsServer::HttpsServer(const Identity& identity, int port) {
  X509* cert = parse_cert(identity.cert_pem);
  EVP_PKEY* key = parse_key(identity.key_pem);
  if (!cert || !key) throw std::runtime_error("fake server: unreadable identity");
  server_ = std::make_unique<httplib::SSLServer>(cert, key);
  // The server's TLS context holds its own references to both, so these can be released here.
  X509_free(cert);
  EVP_PKEY_free(key);
  if (!server_->is_valid()) throw std::runtime_error("fake server: TLS setup failed");
  // An idle kept-alive connection can occupy a worker thread for this long, which also bounds how
  // long stop() waits for it.
  server_->set_keep_alive_timeout(1);
  // Real peers keep a connection for as many requests as come on it; the
  // library's own limit of five would make every fifth request a new handshake.
  server_->set_keep_alive_max_count(1'000'000);
  server_->set_tcp_nodelay(true);
  server_->set_read_timeout(std::chrono::seconds(5));
  server_->set_pre_routing_handler(
      [this](const httplib::Request& req, httplib::Response& res) { return before_routing(req, res); });
  if (port > 0) {
    if (!server_->bind_to_port("127.0.0.1", port)) {
      throw std::runtime_error("fake server: port " + std::to_string(port) + " is taken");
    }
    port_ = port;
  } else {
    port_ = server_->bind_to_any_port("127.0.0.1");
  }
  if (port_ <= 0) throw std::runtime_error("fake server: cannot bind");
  thread_ = std::thread([this] {
    server_->listen_after_bind();
    listen_ended_ = true;
  });
  // stop() only takes effect once the accept loop runs.
  while (!server_->is_running() && !listen_ended_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (listen_ended_) {
    // Joined before throwing: the destructor does not run for a constructor that throws, and
    // destroying a joinable std::thread ends the process.
    thread_.join();
    throw std::runtime_error("fake server: cannot listen");
  }
}

HttpsServer::~HttpsServer() { stop(); }

// The flag is set and announced before the server is told to stop, because handlers waiting in
// hold_until_stopped() occupy worker threads and the join below would wait for them forever. Later
// calls return at once, so the destructor may follow an explicit stop.
void HttpsServer::stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    stopped_ = true;
  }
  stopped_cv_.notify_all();
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string HttpsServer::url(std::string_view path) const { return url_for_host("127.0.0.1", path); }

std::string HttpsServer::url_for_host(std::string_view host, std::string_view path) const {
  return "https://" + std::string(host) + ":" + std::to_string(port_) + std::string(path);
}

void HttpsServer::on_get(const std::string& pattern, Handler handler) { server_->Get(pattern, std::move(handler)); }
void HttpsServer::on_post(const std::string& pattern, Handler handler) { server_->Post(pattern, std::move(handler)); }

// Only the first call for a path registers a handler. Later calls just swap the table entry, which
// the handler looks up on each request, so httplib's handler list is left alone.
void HttpsServer::serve(const std::string& path, int status, std::string body, std::string content_type) {
  bool first;
  {
    std::lock_guard lock(mutex_);
    first = canned_.find(path) == canned_.end();
    canned_[path] = Canned{status, std::move(body), std::move(content_type)};
  }
  if (!first) return;
  std::string pattern;
  for (char c : path) {
    // Escaped so that the path matches literally: /a.b becomes /a\.b and does not match /aXb.
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  on_get(pattern, [this, path](const httplib::Request&, httplib::Response& res) {
    Canned answer;
    {
      std::lock_guard lock(mutex_);
      // Entries are replaced but never erased, so at() finds the path.
      answer = canned_.at(path);
    }
    res.status = answer.status;
    res.set_content(answer.body, answer.content_type.c_str());
  });
}

void HttpsServer::require_basic_auth(std::string user, std::string password) {
  std::lock_guard lock(mutex_);
  expected_auth_ = basic_auth_value(user, password);
}

// A request is logged before any delay or silence, so tests can count it while its answer is still
// pending. The password is copied at the same moment, so one set during the delay does not affect
// this request. Silence comes before the password check: a silent server does not even send a 401.
// Handled ends the request here; Unhandled passes it on to the handlers.
httplib::Server::HandlerResponse HttpsServer::before_routing(const httplib::Request& req, httplib::Response& res) {
  std::optional<std::string> expected;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back({req.method, req.path, req.target, req.headers, req.body, req.remote_port});
    expected = expected_auth_;
  }
  if (const long long delay = reply_delay_ms_.load(); delay > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  }
  if (silent_) {
    hold_until_stopped();
    return httplib::Server::HandlerResponse::Handled;
  }
  if (expected && (!req.has_header("Authorization") || req.get_header_value("Authorization") != *expected)) {
    res.status = 401;
    res.set_content(R"({"errorCode":"RPC_ERROR","httpStatus":401,"message":"Unauthorized"})", "application/json");
    return httplib::Server::HandlerResponse::Handled;
  }
  return httplib::Server::HandlerResponse::Unhandled;
}

std::vector<RecordedRequest> HttpsServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t HttpsServer::request_count() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

std::size_t HttpsServer::request_count(std::string_view path) const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (const auto& r : requests_) n += r.path == path ? 1 : 0;
  return n;
}

void HttpsServer::clear_requests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

void HttpsServer::hold_until_stopped() const {
  std::unique_lock lock(mutex_);
  // Waiting releases the mutex, so other requests are still logged meanwhile. A call made after
  // the stop returns immediately.
  stopped_cv_.wait(lock, [this] { return stopped_; });
}

bool HttpsServer::wait_until_stopped(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return stopped_cv_.wait_for(lock, timeout, [this] { return stopped_; });
}

SilentTcpServer::SilentTcpServer() {
  fd_ = socket(AF_INET, SOCK_STREAM, 0);
  if (fd_ < 0) throw std::runtime_error("silent server: socket");
  port_ = bind_loopback(fd_);
  // The kernel completes connections into this backlog; as nothing accepts them, the queue is
  // never drained.
  if (port_ <= 0 || listen(fd_, 64) != 0) throw std::runtime_error("silent server: bind");
}

SilentTcpServer::~SilentTcpServer() {
  if (fd_ >= 0) close(fd_);
}

// Takes a free port and closes it without ever listening. Nothing reserves the number afterwards,
// so connections are refused only until another socket listens there.
int refused_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  int port = bind_loopback(fd);
  close(fd);
  return port;
}

}  // namespace fakes
