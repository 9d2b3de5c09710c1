#include "base/file.h"

#include <cerrno>
#include <fstream>
#include <system_error>

namespace base {

Result<std::string> read_file(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return err(std::generic_category().message(EISDIR));
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) return err(std::generic_category().message(errno != 0 ? errno : ENOENT));
  std::string text;
  char chunk[1 << 16];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) text.append(chunk, static_cast<size_t>(in.gcount()));
  if (in.bad()) return err(std::generic_category().message(errno != 0 ? errno : EIO));
  return text;
}

}  // namespace base
