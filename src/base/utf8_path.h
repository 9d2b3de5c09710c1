#pragma once
// Paths travel as UTF-8 text everywhere in the program. On Windows a path made
// from a plain std::string would go through the ANSI code page, so every
// conversion goes through these two.

#include <filesystem>
#include <string>
#include <string_view>

namespace base {

inline std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string path_to_utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace base
