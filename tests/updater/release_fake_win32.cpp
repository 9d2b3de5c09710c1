#include <windows.h>

#include <atomic>
#include <cstdio>
#include <sstream>

#include "fakes/fakes_win32.h"
#include "platform/http_agent.h"
#include "updater/release_fake.h"

namespace updater_test {

namespace {

std::string query_escape(std::string_view text) {
  std::string out;
  char hex[4];
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/') {
      out += static_cast<char>(c);
    } else {
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace

struct ReleaseFake::Impl {
  const win32_fakes::Servers* servers = nullptr;
  std::shared_ptr<platform::HttpAgent> agent;  // scripts the fake

  static constexpr const char* kHost = "releases.updater.test";  // as fakes::FakeReleaseSource
  std::string base(const std::string& path) const { return servers->url_for_host("RELEASE_SOURCE", kHost, path); }
  platform::HostPin pin() const { return {kHost, servers->port("RELEASE_SOURCE"), "127.0.0.1"}; }
};

ReleaseFake::ReleaseFake() : impl_(std::make_unique<Impl>()) {
  static std::atomic<int> next{0};
  const std::string id = std::to_string(GetCurrentProcessId()) + "-" + std::to_string(next++);
  prefix_ = "/t/" + id;
  temp_dir_ = std::filesystem::temp_directory_path() / ("vorlink-updater-test-" + id);
  std::error_code ignored;
  std::filesystem::remove_all(temp_dir_, ignored);
  std::filesystem::create_directories(temp_dir_);
  impl_->servers = win32_fakes::Servers::get();
  if (!impl_->servers) return;
  platform::HttpAgentOptions o;
  o.extra_ca_file = impl_->servers->ca_file();
  o.pins.push_back(impl_->pin());
  auto agent = platform::HttpAgent::create(o);
  EXPECT_TRUE(agent.ok()) << agent.error();
  if (agent) impl_->agent = *agent;
}

ReleaseFake::~ReleaseFake() {
  std::error_code ignored;
  std::filesystem::remove_all(temp_dir_, ignored);
}

std::string ReleaseFake::url(const std::string& place) const {
  return impl_->servers ? impl_->base(path(place)) : "https://127.0.0.1:1" + path(place);
}

void ReleaseFake::script(const std::string& place, Answer answer) {
  if (!impl_->agent) return;
  std::string target = "/__script?path=" + query_escape(path(place)) + "&status=" + std::to_string(answer.status) +
                       "&type=" + query_escape(answer.content_type);
  if (!answer.location.empty()) target += "&location=" + query_escape(answer.location);
  if (answer.padding > 0) target += "&padding=" + std::to_string(answer.padding);
  // Scripting is idempotent: a connection Wine's loopback reset is tried again.
  platform::HttpResponse r;
  for (int attempt = 0; attempt < 3 && !r.ok(); ++attempt) {
    r = impl_->agent->post(impl_->base(target), {{"Content-Type", "application/octet-stream"}}, answer.body);
  }
  ASSERT_TRUE(r.ok()) << "scripting the fake release source: " << r.error << " " << r.status;
}

std::vector<SeenRequest> ReleaseFake::requests() const {
  std::vector<SeenRequest> seen;
  if (!impl_->agent) return seen;
  auto r = impl_->agent->get(impl_->base("/__requests?prefix=" + query_escape(prefix_ + "/")));
  EXPECT_TRUE(r.ok()) << r.error;
  std::istringstream lines(r.body);
  std::string line;
  while (std::getline(lines, line)) {
    SeenRequest s;
    const auto first = line.find('\t');
    const auto second = line.find('\t', first + 1);
    s.target = line.substr(0, first);
    s.user_agent = line.substr(first + 1, second - first - 1);
    s.accept = line.substr(second + 1);
    seen.push_back(std::move(s));
  }
  return seen;
}

updater::UpdaterOptions ReleaseFake::options_transport(updater::UpdaterOptions o) const {
  if (!impl_->servers) return o;
  o.extra_ca_file = impl_->servers->ca_file();
  o.pins.push_back(impl_->pin());
  return o;
}

std::string ReleaseFake::refused_url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(impl_->servers ? impl_->servers->port("REFUSED") : 1) + path;
}

std::string ReleaseFake::untrusted_url(const std::string& path) const {
  return impl_->servers ? impl_->servers->url("FOREIGN", path) : refused_url(path);
}

}  // namespace updater_test
