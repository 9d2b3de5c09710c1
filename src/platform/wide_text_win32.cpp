#include "platform/wide_text_win32.h"

#include <windows.h>

namespace platform {

std::wstring widen(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int source_length = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), source_length, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), source_length, wide.data(), length);
  return wide;
}

std::string narrow(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int source_length = static_cast<int>(wide.size());
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), source_length, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), source_length, text.data(), length, nullptr, nullptr);
  return text;
}

std::wstring without_trailing_stop(std::wstring message) {
  while (!message.empty() && std::wstring_view(L"\r\n \t.\u3002\uFF0E").find(message.back()) != std::wstring_view::npos) {
    message.pop_back();
  }
  return message;
}

std::wstring system_message(unsigned long code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring wide = length ? std::wstring(buffer, length) : std::wstring();
  if (buffer) LocalFree(buffer);
  return without_trailing_stop(std::move(wide));
}

std::string system_error_text(unsigned long code) {
  const std::wstring wide = system_message(code);
  if (wide.empty()) return "错误代码 " + std::to_string(code);
  return narrow(wide) + " (" + std::to_string(code) + ")";
}

}  // namespace platform
