#include <windows.h>

#include "platform/shared_file.h"

namespace platform {

std::optional<std::string> read_file_shared(const std::filesystem::path& path) {
  // The C library's open leaves out FILE_SHARE_DELETE: the client could then
  // not delete or replace its lockfile while we read it, and our open would
  // fail while the client holds it with delete access.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string text;
  char buffer[4096];
  bool failed = false;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      failed = true;
      break;
    }
    if (got == 0) break;
    text.append(buffer, got);
  }
  CloseHandle(file);
  if (failed) return std::nullopt;
  return text;
}

}  // namespace platform
