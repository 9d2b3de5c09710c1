#pragma once
// The rules for finding the game client's API: lockfile text, command-line
// arguments, lockfile candidates and the authorisation header. Pure functions;
// the platform sources that feed them are behind ClientLocator (locator.h).

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lcu {

// Port (decimal digits) and password of the client API.
struct Credentials {
  std::string port;
  std::string password;
  bool operator==(const Credentials&) const = default;
};

// "name:pid:port:password:protocol"; white space around the text is dropped.
// Absent unless there are at least five fields, field 2 is a non-empty run of
// decimal digits and field 3 is non-empty. The text must be UTF-8.
std::optional<Credentials> parse_lockfile(std::string_view text);

// The value written after the first `key` in `text`, up to the first white
// space or quote (possibly empty); absent when the key does not occur.
std::optional<std::string> extract_arg(std::string_view text, std::string_view key);

// Port and password from a client command line ("--app-port=" and
// "--remoting-auth-token="): both present and non-empty, the port all digits.
std::optional<Credentials> credentials_from_command_line(std::string_view command_line);

// RFC 4648 base64 with padding.
std::string base64_encode(std::string_view bytes);

// "Basic " + base64("riot:" + password).
std::string authorization_value(const std::string& password);

// Starts with "/" and holds no control character, space, backslash or ".."
// segment, and its path part (before "?" or "#") no percent-encoded ".", "/"
// or "\".
bool is_valid_api_path(std::string_view path);

// An install folder text as read from the system: trimmed; absent when empty.
std::optional<std::string> clean_install_folder(std::string_view raw);

// Every lockfile candidate in search order: the override (itself when its
// last component is "lockfile", else the folder's "lockfile"), then for each
// install folder "LeagueClient/lockfile" and "lockfile", then the fixed paths.
std::vector<std::filesystem::path> lockfile_candidates(const std::optional<std::string>& lockfile_override,
                                                       const std::vector<std::string>& install_folders,
                                                       const std::vector<std::string>& fixed_paths);

// Where the client is usually installed on Windows, in search order.
const std::vector<std::string>& windows_fixed_lockfile_paths();

// The registry values that name the client's install folder on Windows, in
// search order (value name "InstallPath").
struct InstallPathKey {
  bool current_user;  // HKEY_CURRENT_USER, else HKEY_LOCAL_MACHINE
  const char* sub_key;
};
inline constexpr std::array<InstallPathKey, 3> kInstallPathKeys{{
    {true, "Software\\Tencent\\LOL"},
    {false, "SOFTWARE\\WOW6432Node\\Tencent\\LOL"},
    {false, "SOFTWARE\\Tencent\\LOL"},
}};
inline constexpr const char* kInstallPathValue = "InstallPath";

// The Windows process query: PowerShell's arguments printing the command line
// of the first running client process.
inline constexpr std::array<const char*, 3> kPowerShellQueryArgs{
    "-NoProfile", "-Command",
    "(Get-CimInstance Win32_Process -Filter \"Name='LeagueClientUx.exe'\" -ErrorAction SilentlyContinue | "
    "Select-Object -First 1 -ExpandProperty CommandLine)"};
// PowerShell is started by this path under the system root (the program runs
// elevated: a bare name would be looked up in the working folder and PATH).
inline constexpr const char* kPowerShellUnderSystemRoot = "System32\\WindowsPowerShell\\v1.0\\powershell.exe";
inline constexpr const char* kClientWindowClass = "RCLIENT";
inline constexpr const char* kClientProcessName = "LeagueClientUx.exe";

}  // namespace lcu
