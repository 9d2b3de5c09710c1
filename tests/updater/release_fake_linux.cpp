#include <unistd.h>

#include <atomic>

#include "fakes/fake_release_source.h"
#include "updater/release_fake.h"

namespace updater_test {

struct ReleaseFake::Impl {
  fakes::TestCa ca;
  fakes::FakeReleaseSource source{ca};
  fakes::HttpsServer untrusted;  // self-signed
};

ReleaseFake::ReleaseFake() : impl_(std::make_unique<Impl>()) {
  static std::atomic<int> next{0};
  const std::string id = std::to_string(::getpid()) + "-" + std::to_string(next++);
  prefix_ = "/t/" + id;
  temp_dir_ = std::filesystem::temp_directory_path() / ("vorlink-updater-test-" + id);
  std::filesystem::remove_all(temp_dir_);
  std::filesystem::create_directories(temp_dir_);
}

ReleaseFake::~ReleaseFake() {
  std::error_code ignored;
  std::filesystem::remove_all(temp_dir_, ignored);
}

std::string ReleaseFake::url(const std::string& place) const { return impl_->source.url(path(place)); }

void ReleaseFake::script(const std::string& place, Answer answer) {
  impl_->source.script(path(place), {answer.status, std::move(answer.body), std::move(answer.content_type),
                                     std::move(answer.location), answer.padding});
}

std::vector<SeenRequest> ReleaseFake::requests() const {
  std::vector<SeenRequest> seen;
  for (const auto& r : impl_->source.requests(prefix_ + "/")) {
    auto header = [&](const char* name) {
      auto found = r.headers.find(name);
      return found == r.headers.end() ? std::string() : found->second;
    };
    seen.push_back({r.target, header("User-Agent"), header("Accept")});
  }
  return seen;
}

updater::UpdaterOptions ReleaseFake::options_transport(updater::UpdaterOptions o) const {
  o.extra_ca_file = impl_->ca.cert_file();
  o.pins.push_back({fakes::FakeReleaseSource::kHost, impl_->source.port(), "127.0.0.1"});
  return o;
}

std::string ReleaseFake::refused_url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(fakes::refused_port()) + path;
}

std::string ReleaseFake::untrusted_url(const std::string& path) const { return impl_->untrusted.url(path); }

}  // namespace updater_test
