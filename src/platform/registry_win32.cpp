#include <windows.h>

#include <vector>

#include "platform/registry.h"
#include "platform/wide_text_win32.h"

namespace platform {

namespace {
HKEY root_key(RegistryRoot root) { return root == RegistryRoot::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE; }
}  // namespace

std::optional<std::string> read_registry_string(RegistryRoot root, std::string_view key, std::string_view value,
                                                std::size_t max_units) {
  std::vector<wchar_t> buffer(max_units, L'\0');
  DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
  const LSTATUS status = RegGetValueW(root_key(root), widen(key).c_str(), widen(value).c_str(),
                                      RRF_RT_REG_SZ, nullptr, buffer.data(), &bytes);
  if (status != ERROR_SUCCESS || bytes < sizeof(wchar_t)) return std::nullopt;
  const std::size_t units = bytes / sizeof(wchar_t);
  std::wstring_view text(buffer.data(), units < buffer.size() ? units : buffer.size());
  text = text.substr(0, text.find(L'\0'));
  if (text.empty()) return std::nullopt;
  return narrow(text);
}

std::optional<uint32_t> read_registry_dword(RegistryRoot root, std::string_view key, std::string_view value) {
  DWORD data = 0;
  DWORD bytes = sizeof data;
  const LSTATUS status =
      RegGetValueW(root_key(root), widen(key).c_str(), widen(value).c_str(), RRF_RT_REG_DWORD, nullptr, &data, &bytes);
  if (status != ERROR_SUCCESS) return std::nullopt;
  return static_cast<uint32_t>(data);
}

}  // namespace platform
