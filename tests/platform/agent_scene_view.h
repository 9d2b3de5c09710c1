#pragma once
// The HTTP agent tests' view of the named fake servers of fakes/agent_scene.h:
// started in the test process on Linux, read from the file of the Linux
// helper process beside Wine on Windows (fakes/fakes_win32.h).

#include <map>
#include <string>

#ifdef _WIN32
#include "fakes/fakes_win32.h"
#else
#include "fakes/agent_scene.h"
#endif

namespace agent_scene {

class View {
 public:
  // Null, with a test failure naming the cause, when the servers are missing.
  static const View* get() {
    static const View* view = make();
    return view;
  }

  int port(const std::string& name) const { return std::stoi(entries_.at(name + "_PORT")); }
  std::string url(const std::string& name, const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port(name)) + path;
  }
  std::string url_for_host(const std::string& name, const std::string& host, const std::string& path) const {
    return "https://" + host + ":" + std::to_string(port(name)) + path;
  }
  std::string plain_url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port("PLAIN")) + path;
  }
  const std::string& ca_file() const { return ca_file_; }
  // A CA file in a folder that does not exist, written the platform's way.
  std::string missing_ca_file() const {
#ifdef _WIN32
    return "C:\\nonexistent\\证书\\ca.pem";
#else
    return "/nonexistent/证书/ca.pem";
#endif
  }
  // Windows tries a refused connection again for about two seconds before it gives up.
  bool refusal_is_immediate() const {
#ifdef _WIN32
    return false;
#else
    return true;
#endif
  }
  bool under_wine() const {
#ifdef _WIN32
    return win32_fakes::running_under_wine();
#else
    return false;
#endif
  }

 private:
  static const View* make() {
#ifdef _WIN32
    const win32_fakes::Servers* servers = win32_fakes::Servers::get();
    if (!servers) return nullptr;
    auto* view = new View;
    view->entries_ = servers->entries();
    view->ca_file_ = servers->ca_file();
#else
    // Kept for the life of the process: every test of the run shares it.
    static auto* scene = new fakes::AgentScene;
    auto* view = new View;
    view->entries_ = scene->entries();
    view->ca_file_ = view->entries_.at("CA_FILE");
#endif
    return view;
  }

  std::map<std::string, std::string> entries_;
  std::string ca_file_;
};

}  // namespace agent_scene
