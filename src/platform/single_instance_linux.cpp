#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/single_instance.h"

namespace platform {

namespace {

// The per-user runtime folder, else the user's cache folder: never a folder
// shared with other users, where someone else could take the name first.
std::filesystem::path lock_folder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) return runtime;
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache) return cache;
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".cache";
  return {};
}

std::string file_name_for(const std::string& name) {
  std::string file;
  for (char c : name) file.push_back(c == '\\' || c == '/' ? '_' : c);
  return file + ".lock";
}

}  // namespace

InstanceClaim claim_single_instance(const std::string& name) {
  const std::filesystem::path folder = lock_folder();
  if (folder.empty()) return InstanceClaim::Unavailable;
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  const std::string path = (folder / file_name_for(name)).string();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return InstanceClaim::Unavailable;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return InstanceClaim::First;  // fd stays open: the lock lives on
  const int error = errno;
  ::close(fd);
  return error == EWOULDBLOCK ? InstanceClaim::AlreadyRunning : InstanceClaim::Unavailable;
}

}  // namespace platform
