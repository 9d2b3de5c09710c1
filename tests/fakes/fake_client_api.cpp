/*
 * Sets up the two things a client needs to find the fake API, a password-protected server and a
 * lockfile with its port, and offers separate scratch folders to tests.
 */
#include "fakes/fake_client_api.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>

namespace fakes {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vorlink-test-XXXXXX").string();
  // mkdtemp creates the folder and replaces the X characters in place, so it needs the string's
  // own writable buffer.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("temp dir");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::write(const std::string& relative, const std::string& content) const {
  // An absolute argument would replace path_ here instead of being appended to it.
  auto target = path_ / relative;
  std::filesystem::create_directories(target.parent_path());
  // The temporary stream closes at the end of this statement, so the file is flushed before the
  // path is returned.
  std::ofstream(target, std::ios::binary) << content;
  return target;
}

FakeClientApi::FakeClientApi(std::string password) : password_(std::move(password)) {
  server_.require_basic_auth("riot", password_);
  std::string pattern = (std::filesystem::temp_directory_path() / "vorlink-client-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("temp dir");
  dir_ = pattern;
  write_lockfile("LeagueClient:4242:" + port_text() + ":" + password_ + ":https");
}

FakeClientApi::~FakeClientApi() {
  server_.stop();
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

void FakeClientApi::write_lockfile(const std::string& text) const {
  if (text.empty()) {
    // The error code form keeps removal of an already missing lockfile from throwing.
    std::error_code ec;
    std::filesystem::remove(lockfile_path(), ec);
    return;
  }
  std::ofstream(lockfile_path(), std::ios::binary | std::ios::trunc) << text;
}

}  // namespace fakes
