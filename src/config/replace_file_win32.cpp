/*
 * Replaces a file by filling a temporary sibling, flushing it and moving it over the target. Once
 * the sibling is open, every step's outcome runs through one flag, so the move happens only after
 * a complete, flushed write and any failure ends in deleting the sibling and returning the
 * system's message.
 */
#include "config/replace_file.h"

#include <windows.h>

#include <string>

namespace config {

namespace {

std::string system_text(DWORD error) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address through the
  // pointer's own address, hence the cast; LocalFree must release it.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
      reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring wide = length ? std::wstring(buffer, length) : L"";
  if (buffer) LocalFree(buffer);
  while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' ')) wide.pop_back();
  // Codes without a system message still give readable text, such as "error 1234".
  if (wide.empty()) return "error " + std::to_string(error);
  // The first conversion only measures the UTF-8 length; the second fills a string of that size.
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr, nullptr);
  return text;
}

}  // namespace

base::Result<void> replace_file_contents(const std::filesystem::path& path, std::string_view bytes) {
  const std::filesystem::path temporary = temporary_path_for(path);
  HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return base::err(system_text(GetLastError()));
  bool ok = true;
  while (ok && !bytes.empty()) {
    DWORD written = 0;
    ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0;
    bytes.remove_prefix(written);
  }
  ok = ok && FlushFileBuffers(file) != 0;
  // Read before CloseHandle, which may replace the thread's last error.
  DWORD error = ok ? 0 : GetLastError();
  CloseHandle(file);
  // The handle must be closed by now: it was opened with no sharing, which would block the move.
  if (ok && !MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ok = false;
    error = GetLastError();
  }
  if (!ok) {
    DeleteFileW(temporary.c_str());
    return base::err(system_text(error));
  }
  return {};
}

}  // namespace config
