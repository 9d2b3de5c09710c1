#include <string>

#include "base/ascii.h"
#include "base/json_strict.h"
#include "base/unicode.h"
#include "updater/updater.h"

namespace updater {

namespace {

constexpr std::size_t kDocumentLimit = 10u * 1024u * 1024u;
constexpr base::Millis kCheckReadTimeout{8'000};

std::string_view without_leading_v(std::string_view text) {
  while (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
  return text;
}

uint32_t leading_number(std::string_view piece) {
  uint64_t value = 0;
  std::size_t digits = 0;
  while (digits < piece.size() && piece[digits] >= '0' && piece[digits] <= '9') {
    value = value * 10 + static_cast<uint64_t>(piece[digits] - '0');
    if (value > UINT32_MAX) return 0;
    ++digits;
  }
  return static_cast<uint32_t>(value);
}

// The member as a string, absent when missing or of another kind.
const std::string* string_member(const nlohmann::json& document, const char* key) {
  auto found = document.find(key);
  if (found == document.end() || !found->is_string()) return nullptr;
  return found->get_ptr<const std::string*>();
}

// "first", else "second" (when the first is absent altogether), trimmed;
// empty when the deciding member is not a string.
std::string trimmed_member(const nlohmann::json& document, const char* first, const char* second) {
  auto found = document.find(first);
  if (found == document.end()) found = document.find(second);
  if (found == document.end() || !found->is_string()) return {};
  return std::string(base::trim_white_space(found->get_ref<const std::string&>()));
}

bool has_web_scheme(std::string_view url) {
  auto starts_with = [&](std::string_view scheme) {
    return url.size() >= scheme.size() && base::ascii_iequals(url.substr(0, scheme.size()), scheme);
  };
  return starts_with("https://") || starts_with("http://");
}

// Digits first (after any leading "v"), then only what version tags are made
// of: "1.2", "2.0.0-beta.1", "3.1+build7". A tag with anything else (a line
// feed, a blank, a bracket) is no version, whatever its numbers.
bool is_version_text(std::string_view text) {
  text = without_leading_v(text);
  if (text.empty() || !base::is_ascii_digit(text.front())) return false;
  for (const char c : text) {
    const bool word = base::is_ascii_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!word && c != '.' && c != '-' && c != '+') return false;
  }
  return true;
}

// An installer is only ever fetched over the web: a file:, ftp: or UNC
// address from a release document counts as none.
std::string web_address_or_empty(const std::string& address) { return has_web_scheme(address) ? address : ""; }

bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

std::string installer_from_assets(const nlohmann::json& assets) {
  std::string found;
  for (const auto& asset : assets) {
    std::string name;
    std::string address;
    if (asset.is_object()) {
      if (const auto* n = string_member(asset, "name")) name = base::to_lower(*n);
      if (const auto* a = string_member(asset, "browser_download_url")) address = web_address_or_empty(*a);
    }
    if (name.size() < 4) continue;
    if (!ends_with(name, ".exe")) continue;
    if (name.find("setup") != std::string::npos || name.find("安装") != std::string::npos) {
      if (!address.empty()) found = address;
      break;
    }
    if (found.empty()) found = address;
  }
  return found;
}

// A source's body when it may be a release document.
std::optional<std::string> usable_body(const platform::HttpResponse& response) {
  if (!response.ok() || response.truncated || response.body.size() > kDocumentLimit) return std::nullopt;
  if (!base::is_valid_utf8(response.body)) return std::nullopt;
  std::string_view text = base::trim_white_space(response.body);
  if (text.empty() || text.front() != '{') return std::nullopt;
  return response.body;
}

}  // namespace

SemVer parse_semver(std::string_view text) {
  text = without_leading_v(base::trim_white_space(text));
  uint32_t parts[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    const auto dot = text.find('.');
    parts[i] = leading_number(text.substr(0, dot));
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return SemVer{parts[0], parts[1], parts[2]};
}

ReleaseSources default_release_sources() {
  ReleaseSources s;
  s.product_site_base = "https://www.vorlinktolvy.com";
  s.product_page_base = "https://vorlinktolvy.github.io/VorlinkTolvyHelper";
  s.raw_mirror_base = "https://ghproxy.net";
  s.raw_file_base = "https://raw.githubusercontent.com";
  s.code_host_base = "https://github.com";
  s.release_api_base = "https://api.github.com";
  s.release_repository = "vorlinktolvy/VorlinkTolvyHelper";
  return s;
}

std::string default_installer_signer() {
#ifdef VORLINK_INSTALLER_SIGNER
  return VORLINK_INSTALLER_SIGNER;
#else
  return {};
#endif
}

base::Result<UpdateCheckResult> read_release_document(std::string_view body, const ReleaseSources& sources) {
  auto parsed = base::json::parse<nlohmann::json>(body);
  if (!parsed) return base::err("解析版本信息失败: " + parsed.error());
  const nlohmann::json& document = *parsed;
  const std::string releases = sources.code_host_base + "/" + sources.release_repository + "/releases";

  UpdateCheckResult result;
  result.current_version = std::string(kCurrentVersion);
  const std::string version = document.is_object() ? trimmed_member(document, "tag_name", "version") : "";
  if (!version.empty() && !is_version_text(version)) return base::err(std::string(kNotAVersion));
  if (version.empty()) {
    result.latest_version = result.current_version;
    result.release_page_url = releases;
    return result;
  }
  result.release_notes = trimmed_member(document, "body", "notes");
  // Only a web address is ever opened for the user; anything else (a
  // javascript: or file: address) gives the fixed release page.
  const std::string* page = string_member(document, "html_url");
  result.release_page_url = page && has_web_scheme(*page) ? *page : releases + "/latest";
  if (const std::string* direct = string_member(document, "download_url"); direct && has_web_scheme(*direct)) {
    result.download_url = *direct;
  } else if (auto assets = document.find("assets"); assets != document.end() && assets->is_array()) {
    result.download_url = installer_from_assets(*assets);
  }
  result.has_update = parse_semver(version) > parse_semver(kCurrentVersion);
  result.latest_version = std::string(without_leading_v(version));
  return result;
}

base::Result<UpdateCheckResult> check_latest_release(const UpdaterOptions& options) {
  auto client = build_http_agent(kCheckReadTimeout, options);
  if (!client) return base::err("无法连接更新服务器，请检查网络或前往官网手动下载");
  const base::Clock& clock = options.clock ? *options.clock : base::system_clock();
  const std::string t = std::to_string(clock.unix_seconds());
  const ReleaseSources& s = options.sources;
  const std::string sources[] = {
      s.product_site_base + "/latest_release.json?t=" + t,
      s.product_page_base + "/latest_release.json?t=" + t,
      s.raw_mirror_base + "/" + s.raw_file_base + "/" + s.release_repository + "/main/latest_release.json",
      s.release_api_base + "/repos/" + s.release_repository + "/releases/latest",
  };
  bool answered_without_version = false;
  for (const auto& url : sources) {
    auto response = client->get(url, {{"Accept", "application/json"}}, kDocumentLimit + 1);
    auto body = usable_body(response);
    if (!body) continue;
    auto read = read_release_document(*body, s);
    // A source whose tag is no version is passed over like one that failed.
    if (!read.ok() && read.error() == kNotAVersion) {
      answered_without_version = true;
      continue;
    }
    return read;
  }
  if (answered_without_version) return base::err(std::string(kNotAVersion));
  return base::err("无法连接更新服务器，请检查网络或前往官网手动下载");
}

}  // namespace updater
