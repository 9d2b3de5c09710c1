#pragma once
// A fake game client API: HTTPS on 127.0.0.1 with a self-signed certificate,
// Basic authentication as user "riot", and a lockfile naming its port.
//
//   fakes::FakeClientApi client;
//   client.server().serve("/lol-gameflow/v1/session", 200, R"({"phase":"ChampSelect"})");
//   lcu::LcuOptions o;
//   o.lockfile_override = client.lockfile_dir().string();

#include <filesystem>
#include <string>

#include "fakes/https_server.h"

namespace fakes {

class FakeClientApi {
 public:
  explicit FakeClientApi(std::string password = "Kq3-pass_w0rd+/=");
  ~FakeClientApi();
  FakeClientApi(const FakeClientApi&) = delete;
  FakeClientApi& operator=(const FakeClientApi&) = delete;

  HttpsServer& server() { return server_; }
  const std::string& password() const { return password_; }
  std::string port_text() const { return std::to_string(server_.port()); }
  // A folder of its own holding "lockfile" ("LeagueClient:4242:{port}:{password}:https").
  const std::filesystem::path& lockfile_dir() const { return dir_; }
  std::filesystem::path lockfile_path() const { return dir_ / "lockfile"; }
  // Rewrites the lockfile with another text (an empty text removes it).
  void write_lockfile(const std::string& text) const;

 private:
  std::string password_;
  HttpsServer server_;
  std::filesystem::path dir_;
};

// A fresh empty folder under the temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // Writes `content` to `relative` (folders created) and returns its path.
  std::filesystem::path write(const std::string& relative, const std::string& content) const;

 private:
  std::filesystem::path path_;
};

}  // namespace fakes
