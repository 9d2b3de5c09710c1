// libcurl implementation of the HTTP agent.
//
// Each pooled slot is one multi handle driving one easy handle, so that a
// slot keeps its connections alive between requests and the loop below can
// watch the time since the last byte (libcurl itself only knows overall and
// low-speed limits with a granularity of seconds).

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>

#include "base/ascii.h"
#include "platform/http_agent.h"

namespace platform {

namespace {

constexpr std::size_t kIdleSlotsKept = 8;
constexpr base::Millis kPollSlice{20};

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Slot {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  ~Slot() {
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
  }
};

using Clock = std::chrono::steady_clock;

// Everything one transfer's callbacks touch.
struct Transfer {
  const HttpRequest* request = nullptr;
  bool follow_redirects = false;
  HttpResponse response;
  bool connected = false;
  bool final_headers_done = false;
  int block_status = 0;
  std::vector<HttpHeader> block_headers;
  Clock::time_point last_activity = Clock::now();
  curl_off_t seen_down = 0;
  curl_off_t seen_up = 0;
};

bool is_followed_redirect(const Transfer& t, int status) {
  if (!t.follow_redirects) return false;
  if (!is_redirect_status(status)) return false;
  for (const auto& h : t.block_headers) {
    if (base::ascii_iequals(h.name, "location")) return true;
  }
  return false;
}

std::string trim_ascii(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return std::string(s);
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t len = size * count;
  std::string_view line(data, len);
  t->last_activity = Clock::now();
  if (line.rfind("HTTP/", 0) == 0) {
    t->block_headers.clear();
    t->block_status = 0;
    auto space = line.find(' ');
    if (space != std::string_view::npos) t->block_status = std::atoi(std::string(line.substr(space + 1, 3)).c_str());
    return len;
  }
  if (line == "\r\n" || line == "\n") {
    bool interim = t->block_status >= 100 && t->block_status < 200;
    if (!interim && !is_followed_redirect(*t, t->block_status)) {
      t->final_headers_done = true;
      t->response.status = t->block_status;
      t->response.headers = t->block_headers;
    }
    return len;
  }
  auto colon = line.find(':');
  if (colon != std::string_view::npos) {
    t->block_headers.push_back({trim_ascii(line.substr(0, colon)), trim_ascii(line.substr(colon + 1))});
  }
  return len;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t len = size * count;
  t->last_activity = Clock::now();
  std::size_t limit = t->request->body_limit;
  std::string& body = t->response.body;
  if (body.size() + len <= limit) {
    body.append(data, len);
    return len;
  }
  body.append(data, limit - body.size());
  t->response.truncated = true;
  return 0;  // stop reading; the cut body is the answer
}

int on_prereq(void* user, char*, char*, int, int) {
  auto* t = static_cast<Transfer*>(user);
  t->connected = true;
  t->last_activity = Clock::now();
  return CURL_PREREQFUNC_OK;
}

int on_progress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
  auto* t = static_cast<Transfer*>(user);
  if (dlnow != t->seen_down || ulnow != t->seen_up) {
    t->seen_down = dlnow;
    t->seen_up = ulnow;
    t->last_activity = Clock::now();
  }
  return 0;
}

// The system's CA bundle followed by the extra certificates.
base::Result<std::string> trusted_roots_with(const std::string& extra_file) {
  auto extra = read_certificate_file(extra_file);
  if (!extra) return base::err(extra.error());
  std::string bundle;
  CURL* probe = curl_easy_init();
  if (probe) {
    char* default_bundle = nullptr;
    if (curl_easy_getinfo(probe, CURLINFO_CAINFO, &default_bundle) == CURLE_OK && default_bundle) {
      auto system = read_certificate_file(default_bundle);
      if (system) bundle = std::move(*system);
    }
    curl_easy_cleanup(probe);
  }
  bundle += "\n";
  bundle += *extra;
  return bundle;
}

}  // namespace

struct HttpAgent::Impl {
  HttpAgentOptions options;
  std::string trusted_roots;  // empty: the system's own bundle
  mutable std::mutex pool_mutex;
  mutable std::vector<std::unique_ptr<Slot>> idle;

  std::unique_ptr<Slot> acquire() const {
    {
      std::lock_guard lock(pool_mutex);
      if (!idle.empty()) {
        auto slot = std::move(idle.back());
        idle.pop_back();
        return slot;
      }
    }
    auto slot = std::make_unique<Slot>();
    slot->multi = curl_multi_init();
    slot->easy = curl_easy_init();
    if (!slot->multi || !slot->easy) return nullptr;
    return slot;
  }

  void release(std::unique_ptr<Slot> slot) const {
    std::lock_guard lock(pool_mutex);
    if (idle.size() < kIdleSlotsKept) idle.push_back(std::move(slot));
  }

  HttpResponse perform(Slot& slot, const HttpRequest& request) const;
};

HttpAgent::HttpAgent(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpAgent::~HttpAgent() = default;

const HttpAgentOptions& HttpAgent::options() const { return impl_->options; }

base::Result<std::shared_ptr<HttpAgent>> HttpAgent::create(HttpAgentOptions options) {
  init_curl_once();
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  if (!info || !(info->features & CURL_VERSION_SSL)) {
    return base::err("libcurl 未启用 TLS 支持");
  }
  auto impl = std::make_unique<Impl>();
  if (!options.extra_ca_file.empty()) {
    auto roots = trusted_roots_with(options.extra_ca_file);
    if (!roots) return base::err(roots.error());
    impl->trusted_roots = std::move(*roots);
  }
  impl->options = std::move(options);
  return std::make_shared<HttpAgent>(std::move(impl));
}

HttpResponse HttpAgent::send(const HttpRequest& request) const {
  auto slot = impl_->acquire();
  if (!slot) {
    HttpResponse failed;
    failed.error = "无法创建 HTTP 连接";
    return failed;
  }
  HttpResponse response = impl_->perform(*slot, request);
  impl_->release(std::move(slot));
  return response;
}

HttpResponse HttpAgent::Impl::perform(Slot& slot, const HttpRequest& request) const {
  CURL* easy = slot.easy;
  curl_easy_reset(easy);

  const bool loopback_unchecked = skips_certificate_checks(options, request.url);
  Transfer t;
  t.request = &request;
  t.follow_redirects = options.follow_redirects && !loopback_unchecked;

  char error_text[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
  curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, loopback_unchecked ? 0L : 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, loopback_unchecked ? 0L : 2L);
  curl_blob roots{};
  if (!trusted_roots.empty()) {
    roots.data = const_cast<char*>(trusted_roots.data());
    roots.len = trusted_roots.size();
    roots.flags = CURL_BLOB_NOCOPY;
    curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &roots);
  }

  curl_slist* pins = nullptr;
  for (const auto& pin : options.pins) {
    std::string entry = pin.host + ":" + std::to_string(pin.port) + ":" + pin.address;
    pins = curl_slist_append(pins, entry.c_str());
  }
  if (pins) curl_easy_setopt(easy, CURLOPT_RESOLVE, pins);

  // Loopback requests never go through a proxy, whatever the options say.
  const std::string proxy = loopback_unchecked ? std::string() : options.proxy;
  curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str());
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, t.follow_redirects ? 1L : 0L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, options.max_redirects);
  if (!options.user_agent.empty()) curl_easy_setopt(easy, CURLOPT_USERAGENT, options.user_agent.c_str());

  curl_slist* headers = nullptr;
  for (const auto& h : request.headers) {
    std::string line = h.value.empty() ? h.name + ";" : h.name + ": " + h.value;
    headers = curl_slist_append(headers, line.c_str());
  }
  headers = curl_slist_append(headers, "Expect:");
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);

  if (request.method == "GET") {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else {
    if (request.method == "POST") {
      curl_easy_setopt(easy, CURLOPT_POST, 1L);
    } else {
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
      if (!request.body.empty()) curl_easy_setopt(easy, CURLOPT_POST, 1L);
    }
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  }

  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, on_prereq);
  curl_easy_setopt(easy, CURLOPT_PREREQDATA, &t);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);

  curl_multi_add_handle(slot.multi, easy);
  bool timed_out = false;
  int running = 1;
  while (running) {
    if (curl_multi_perform(slot.multi, &running) != CURLM_OK) break;
    if (!running) break;
    if (t.connected && Clock::now() - t.last_activity > options.read_timeout) {
      timed_out = true;
      break;
    }
    curl_multi_poll(slot.multi, nullptr, 0, static_cast<int>(kPollSlice.count()), nullptr);
  }

  CURLcode code = CURLE_OK;
  bool finished = false;
  int queued = 0;
  while (CURLMsg* msg = curl_multi_info_read(slot.multi, &queued)) {
    if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
      code = msg->data.result;
      finished = true;
    }
  }
  curl_multi_remove_handle(slot.multi, easy);
  // Drop every pointer into this frame before the lists and buffers go.
  curl_easy_reset(easy);
  curl_slist_free_all(headers);
  curl_slist_free_all(pins);

  HttpResponse& response = t.response;
  const bool cut_at_limit = finished && code == CURLE_WRITE_ERROR && response.truncated;
  if (finished && (code == CURLE_OK || cut_at_limit) && t.final_headers_done) {
    response.outcome = HttpOutcome::Complete;
    response.error.clear();
    return std::move(response);
  }
  if (timed_out) {
    response.error = "读取超时 (" + std::to_string(options.read_timeout.count()) + " ms)";
  } else if (!finished) {
    response.error = "传输中断";
  } else {
    response.error = error_text[0] ? std::string(error_text) : std::string(curl_easy_strerror(code));
    response.certificate_refused = code == CURLE_PEER_FAILED_VERIFICATION;
  }
  response.body.clear();
  response.truncated = false;
  if (t.final_headers_done) {
    response.outcome = HttpOutcome::BodyFailed;
  } else {
    response.outcome = HttpOutcome::TransportFailed;
    response.status = 0;
    response.headers.clear();
  }
  return std::move(response);
}

}  // namespace platform
