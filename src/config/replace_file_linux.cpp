/*
 * Replaces a file by writing all bytes to a temporary sibling, forcing them to disk and renaming
 * the sibling over the target. The target is not touched before the rename, so an error in an
 * earlier step leaves its old content in place.
 */
#include "config/replace_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace config {

namespace {

std::string system_text(int error) { return std::generic_category().message(error); }

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      // A signal arrived before any byte was written, so the same range is tried again.
      if (errno == EINTR) continue;
      return false;
    }
    // A write may take fewer bytes than asked: 100 of 250 leaves 150 for the next pass.
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

}  // namespace

base::Result<void> replace_file_contents(const std::filesystem::path& path, std::string_view bytes) {
  const std::filesystem::path temporary = temporary_path_for(path);
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return base::err(system_text(errno));
  if (!write_all(fd, bytes) || ::fsync(fd) != 0) {
    // Saved first because close and unlink may overwrite errno.
    const int error = errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    return base::err(system_text(error));
  }
  // Some filesystems report a delayed write error only at close, so a failure here also prevents
  // the rename.
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return base::err(system_text(error));
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return base::err(system_text(error));
  }
  return {};
}

}  // namespace config
