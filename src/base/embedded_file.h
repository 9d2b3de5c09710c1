#pragma once
// A file compiled into the executable by vorlink_embed_files (cmake/EmbedFiles.cmake).

#include <optional>
#include <span>
#include <string_view>

namespace base {

struct EmbeddedFile {
  std::string_view path;  // relative to the embedded folder, with forward slashes
  std::string_view bytes;
};

// The bytes of the file at `path` among `files`, or nothing.
inline std::optional<std::string_view> find_embedded(std::span<const EmbeddedFile> files, std::string_view path) {
  for (const EmbeddedFile& file : files)
    if (file.path == path) return file.bytes;
  return std::nullopt;
}

}  // namespace base
