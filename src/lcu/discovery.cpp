#include "lcu/discovery.h"

#include "base/unicode.h"
#include "base/utf8_path.h"

namespace lcu {

namespace {

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool ends_value(char32_t c) { return c == U'"' || c == U'\'' || base::is_white_space(c); }

// Decoded with every invalid byte replaced by U+FFFD, as the process query's
// output is read.
std::string lossy_utf8(std::string_view text) { return base::utf8_encode(base::utf8_decode(text)); }

}  // namespace

std::optional<Credentials> parse_lockfile(std::string_view text) {
  if (!base::is_valid_utf8(text)) return std::nullopt;
  std::string_view trimmed = base::trim_white_space(text);
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    auto colon = trimmed.find(':', start);
    fields.push_back(trimmed.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  if (fields.size() < 5 || !all_digits(fields[2]) || fields[3].empty()) return std::nullopt;
  return Credentials{std::string(fields[2]), std::string(fields[3])};
}

std::optional<std::string> extract_arg(std::string_view text, std::string_view key) {
  auto at = text.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = text.substr(at + key.size());
  std::size_t pos = 0;
  while (pos < rest.size()) {
    std::size_t before = pos;
    if (ends_value(base::next_scalar(rest, pos))) return std::string(rest.substr(0, before));
  }
  return std::string(rest);
}

std::optional<Credentials> credentials_from_command_line(std::string_view command_line) {
  std::string text = lossy_utf8(command_line);
  auto port = extract_arg(text, "--app-port=");
  auto password = extract_arg(text, "--remoting-auth-token=");
  if (!port || !password || !all_digits(*port) || password->empty()) return std::nullopt;
  return Credentials{*port, *password};
}

std::string base64_encode(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve(4 * ((bytes.size() + 2) / 3));
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    uint32_t n = (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8) | uint8_t(bytes[i + 2]);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  std::size_t left = bytes.size() - i;
  if (left > 0) {
    uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
    if (left == 2) n |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += left == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string authorization_value(const std::string& password) { return "Basic " + base64_encode("riot:" + password); }

bool is_valid_api_path(std::string_view path) {
  if (path.empty() || path.front() != '/') return false;
  for (unsigned char c : path) {
    if (c < 0x20 || c == 0x7F || c == ' ' || c == '\\') return false;
  }
  const std::string_view route = path.substr(0, path.find_first_of("?#"));
  // A server may decode the path before it splits it into segments, so an
  // encoded ".", "/" or backslash could still climb out of the folder asked for.
  for (std::size_t at = route.find('%'); at != std::string_view::npos; at = route.find('%', at + 1)) {
    if (at + 2 >= route.size()) continue;
    const char high = route[at + 1];
    const char low = static_cast<char>(route[at + 2] | 0x20);
    if ((high == '2' && (low == 'e' || low == 'f')) || (high == '5' && low == 'c')) return false;
  }
  std::size_t start = 1;
  while (start <= route.size()) {
    const auto slash = route.find('/', start);
    const std::string_view segment =
        route.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (segment == "..") return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

std::optional<std::string> clean_install_folder(std::string_view raw) {
  std::string_view trimmed = base::trim_white_space(raw);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::vector<std::filesystem::path> lockfile_candidates(const std::optional<std::string>& lockfile_override,
                                                       const std::vector<std::string>& install_folders,
                                                       const std::vector<std::string>& fixed_paths) {
  std::vector<std::filesystem::path> out;
  if (lockfile_override) {
    const std::filesystem::path given = base::path_from_utf8(*lockfile_override);
    out.push_back(given.filename() == "lockfile" ? given : given / "lockfile");
  }
  for (const auto& raw : install_folders) {
    auto folder = clean_install_folder(raw);
    if (!folder) continue;
    const std::filesystem::path install = base::path_from_utf8(*folder);
    out.push_back(install / "LeagueClient" / "lockfile");
    out.push_back(install / "lockfile");
  }
  for (const auto& fixed : fixed_paths) out.push_back(base::path_from_utf8(fixed));
  return out;
}

const std::vector<std::string>& windows_fixed_lockfile_paths() {
  static const std::vector<std::string> paths{
      "C:\\WeGameApps\\英雄联盟\\LeagueClient\\lockfile",
      "D:\\WeGameApps\\英雄联盟\\LeagueClient\\lockfile",
      "E:\\WeGameApps\\英雄联盟\\LeagueClient\\lockfile",
      "F:\\WeGameApps\\英雄联盟\\LeagueClient\\lockfile",
      "C:\\WeGameApps\\英雄联盟（含经典模式）\\LeagueClient\\lockfile",
      "D:\\WeGameApps\\英雄联盟（含经典模式）\\LeagueClient\\lockfile",
      "E:\\WeGameApps\\英雄联盟（含经典模式）\\LeagueClient\\lockfile",
      "F:\\WeGameApps\\英雄联盟（含经典模式）\\LeagueClient\\lockfile",
      "C:\\Program Files\\Tencent\\英雄联盟\\LeagueClient\\lockfile",
      "D:\\Program Files\\Tencent\\英雄联盟\\LeagueClient\\lockfile",
      "D:\\英雄联盟\\LeagueClient\\lockfile",
      "E:\\英雄联盟\\LeagueClient\\lockfile",
      "C:\\Riot Games\\League of Legends\\lockfile",
      "D:\\Riot Games\\League of Legends\\lockfile",
  };
  return paths;
}

}  // namespace lcu
