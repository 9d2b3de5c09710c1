#pragma once
// The fake release source for the updater's tests on both systems: on Linux
// a fakes::FakeReleaseSource in this process, under Wine the one that
// tools/test-win32.sh serves from a Linux process (scripted over HTTPS).
// Each fake works under a path prefix of its own, so test programs that run
// at the same time never see each other's answers.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "updater/updater.h"

namespace updater_test {

struct SeenRequest {
  std::string target;  // path and query as sent
  std::string user_agent;
  std::string accept;
};

struct Answer {
  Answer(int status, std::string body, std::string content_type = "application/json", std::string location = "")
      : status(status), body(std::move(body)), content_type(std::move(content_type)), location(std::move(location)) {}
  int status;
  std::string body;
  std::string content_type;
  std::string location;  // sent as "Location" when not empty
  std::size_t padding = 0;  // as fakes::ScriptedAnswer::padding
};

class ReleaseFake {
 public:
  ReleaseFake();
  ~ReleaseFake();
  ReleaseFake(const ReleaseFake&) = delete;
  ReleaseFake& operator=(const ReleaseFake&) = delete;

  // "/t/{id}/{place}" and its full address on the fake.
  std::string path(const std::string& place) const;
  std::string url(const std::string& place) const;
  void script(const std::string& place, Answer answer);
  // Every GET this fake was sent, in arrival order.
  std::vector<SeenRequest> requests() const;

  // Options whose sources all live on this fake: the product site at "site",
  // the page at "page", the mirror at "mirror", the code host at "code", the
  // API at "api", repository "owner/app"; raw_file_base "https://raw.test".
  // No proxy; installers go to a fresh folder of this fake.
  updater::UpdaterOptions options() const;
  const std::filesystem::path& temp_dir() const { return temp_dir_; }

  // Addresses where the request fails: nothing listens; a certificate that
  // is not trusted.
  std::string refused_url(const std::string& path) const;
  std::string untrusted_url(const std::string& path) const;

 private:
  struct Impl;
  // The system's part of options(): the trusted CA.
  updater::UpdaterOptions options_transport(updater::UpdaterOptions options) const;
  std::unique_ptr<Impl> impl_;
  std::string prefix_;
  std::filesystem::path temp_dir_;
};

// An executable's image as far as the updater looks: "MZ" and `size` bytes.
std::string installer_body(std::size_t size, char fill = 'x');

}  // namespace updater_test
