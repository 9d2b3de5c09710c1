// Linux has no installer to start: the upgrade opens the release page, and
// the download, kept working as on Windows, stores the file only.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "updater/installer_file.h"

namespace updater {

struct DownloadedInstaller::File {
  int fd = -1;
  ~File() {
    if (fd >= 0) ::close(fd);
  }
};

void DownloadedInstaller::FileCloser::operator()(File* file) const { delete file; }

namespace detail {

base::Result<DownloadedInstaller> store_installer(const std::filesystem::path& path, std::string_view body) {
  DownloadedInstaller::FilePtr file(new DownloadedInstaller::File);
  file->fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (file->fd < 0) return base::err(std::string("写入更新包失败: ") + std::strerror(errno));
  std::size_t written = 0;
  while (written < body.size()) {
    const ssize_t n = ::write(file->fd, body.data() + written, body.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return base::err(std::string("保存更新包失败: ") + std::strerror(n < 0 ? errno : EIO));
    written += static_cast<std::size_t>(n);
  }
  return DownloadedInstaller(path, std::move(file));
}

}  // namespace detail

bool installs_in_place() { return false; }

base::Result<void> launch_installer_and_upgrade(DownloadedInstaller, const UpdaterOptions&) {
  return base::err("启动安装程序失败: 此系统没有安装程序，请前往发布页下载新版");
}

}  // namespace updater
