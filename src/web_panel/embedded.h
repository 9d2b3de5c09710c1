#pragma once
// The pages and images under web/, compiled into the executable.

#include <optional>
#include <span>
#include <string_view>

namespace web_panel {

struct EmbeddedFile {
  std::string_view path;  // relative to web/, with forward slashes
  std::string_view bytes;
};

std::span<const EmbeddedFile> embedded_files();

// The bytes of one embedded file, or nothing when web/ had no such file.
std::optional<std::string_view> embedded_file(std::string_view path);

}  // namespace web_panel
