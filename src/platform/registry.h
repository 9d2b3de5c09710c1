#pragma once
// Reads single values from the Windows registry (the client's install path,
// the user's proxy settings). On systems without a registry every read finds
// nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class RegistryRoot { CurrentUser, LocalMachine };

// A string value (REG_SZ) as
// UTF-8: the text before its first NUL, unpaired surrogates as U+FFFD, not
// trimmed. Absent when the key or value is missing, is of another type, is
// shorter than one character or does not fit `max_units` UTF-16 units.
std::optional<std::string> read_registry_string(RegistryRoot root, std::string_view key, std::string_view value,
                                                std::size_t max_units = 512);

// A REG_DWORD value; absent when missing or of another type.
std::optional<uint32_t> read_registry_dword(RegistryRoot root, std::string_view key, std::string_view value);

}  // namespace platform
