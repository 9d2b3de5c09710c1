#pragma once
// Helpers of the Windows program tests: running this thread's messages while
// waiting, the stand-in WebView2 loader and what it records.

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "overlay/game_screen_win32.h"
#include "platform/paths.h"

namespace win32_app {

using namespace std::chrono_literals;

// Running this thread's windows while waiting, as the overlay's screen tests do.
using overlay::screen_test::eventually;
using overlay::screen_test::pump_messages;

inline void set_env(const wchar_t* name, const std::wstring& value) {
  SetEnvironmentVariableW(name, value.empty() ? nullptr : value.c_str());
}

// A folder of its own under the temporary folder, removed afterwards.
class TempFolder {
 public:
  explicit TempFolder(const std::string& name) {
    path_ = std::filesystem::temp_directory_path() /
            (name + "-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter_++));
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    for (int attempt = 0; attempt < 50; ++attempt) {
      std::filesystem::remove_all(path_, ignored);
      if (!std::filesystem::exists(path_, ignored)) break;
      Sleep(50);
    }
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  static inline int counter_ = 0;
  std::filesystem::path path_;
};

// The lines the stand-in loader recorded, in order.
inline std::vector<std::string> read_lines(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The stand-in loader built beside this test program, and its variant without the export.
inline std::filesystem::path standin_loader() {
  return platform::executable_path()->parent_path() / "WebView2Loader.dll";
}
inline std::filesystem::path standin_loader_without_export() {
  return platform::executable_path()->parent_path() / "standin-no-export" / "WebView2Loader.dll";
}

}  // namespace win32_app
