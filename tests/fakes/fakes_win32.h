#pragma once
// The fake HTTPS servers that tools/test-win32.sh runs as a Linux process
// beside the Windows tests (tests/fakes/win32_fake_server): their ports and
// the test CA, read from the file named by VORLINK_WIN32_FAKES.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace win32_fakes {

// Wine shows the Linux root folder as drive Z:.
inline std::string windows_path(std::string unix_path) {
  if (unix_path.empty() || unix_path.front() != '/') return unix_path;
  for (char& c : unix_path) {
    if (c == '/') c = '\\';
  }
  return "Z:" + unix_path;
}

inline bool running_under_wine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

class Servers {
 public:
  // Absent (with a test failure naming the cause) when the helper is not running.
  static const Servers* get() {
    static const std::optional<Servers> servers = load();
    if (!servers) {
      ADD_FAILURE() << "VORLINK_WIN32_FAKES names no readable file: run the Windows tests through "
                       "tools/test-win32.sh, which starts the fake servers";
      return nullptr;
    }
    return &*servers;
  }

  int port(const std::string& name) const { return std::stoi(values_.at(name + "_PORT")); }
  std::string url(const std::string& name, const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port(name)) + path;
  }
  std::string url_for_host(const std::string& name, const std::string& host, const std::string& path) const {
    return "https://" + host + ":" + std::to_string(port(name)) + path;
  }
  std::string ca_file() const { return windows_path(values_.at("CA_FILE")); }
  const std::map<std::string, std::string>& entries() const { return values_; }

 private:
  static std::optional<Servers> load() {
    const char* file = std::getenv("VORLINK_WIN32_FAKES");
    if (!file || !*file) return std::nullopt;
    std::ifstream in(windows_path(file));
    if (!in) return std::nullopt;
    Servers servers;
    std::string line;
    while (std::getline(in, line)) {
      const auto equals = line.find('=');
      if (equals != std::string::npos) servers.values_[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return servers;
  }
  std::map<std::string, std::string> values_;
};

}  // namespace win32_fakes
