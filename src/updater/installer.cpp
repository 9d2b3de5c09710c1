#include <mutex>
#include <string>

#include "base/ascii.h"
#include "base/unicode.h"
#include "updater/installer_file.h"
#include "updater/updater.h"

namespace updater {

namespace {

constexpr base::Millis kDownloadReadTimeout{45'000};
constexpr std::size_t kInstallerLimit = 80u * 1024u * 1024u;
constexpr std::size_t kSmallestInstaller = 500'001;

bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool looks_like_installer(const platform::HttpResponse& response) {
  return response.body.size() >= kSmallestInstaller && response.body[0] == 'M' && response.body[1] == 'Z';
}

// One download at a time writes the installer file.
std::mutex& download_mutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

bool is_expected_signer(std::string_view common_name, std::string_view thumbprint, std::string_view expected) {
  std::string digits;
  bool hex_only = true;
  for (char c : expected) {
    if (base::hex_digit_value(c) >= 0) digits += c;
    else if (c != ' ' && c != ':') hex_only = false;
  }
  if (hex_only && digits.size() == 40) return base::ascii_iequals(thumbprint, digits);
  return !expected.empty() && common_name == expected;
}

std::vector<std::string> installer_candidates(std::string_view url, const ReleaseSources& sources) {
  std::vector<std::string> candidates;
  std::string_view name = url.substr(url.rfind('/') == std::string_view::npos ? 0 : url.rfind('/') + 1);
  name = name.substr(0, name.find('?'));
  if (name.size() > 3 && ends_with(name, ".exe")) {
    candidates.push_back(sources.product_site_base + "/dl/" + std::string(name));
    candidates.push_back(sources.product_page_base + "/dl/" + std::string(name));
  }
  const std::string code_host = sources.code_host_base + "/";
  if (url.substr(0, code_host.size()) == code_host) {
    candidates.push_back(sources.raw_mirror_base + "/" + std::string(url));
  }
  bool listed = false;
  for (const auto& c : candidates) listed = listed || c == url;
  if (!listed) candidates.emplace_back(url);
  return candidates;
}

base::Result<DownloadedInstaller> download_installer(std::string_view url, const UpdaterOptions& options) {
  if (base::trim_white_space(url).empty()) return base::err("该版本未提供安装包下载地址");
  std::lock_guard one_at_a_time(download_mutex());

  std::error_code ignored;
  const std::filesystem::path folder =
      options.temp_dir.empty() ? std::filesystem::temp_directory_path(ignored) : options.temp_dir;
  const std::filesystem::path target = folder / std::filesystem::path(std::u8string(
                                                    kInstallerFileName.begin(), kInstallerFileName.end()));
  std::filesystem::remove(target, ignored);

  auto client = build_http_agent(kDownloadReadTimeout, options);
  if (!client) return base::err("下载新版安装包失败: " + client.error());
  std::string last_error;
  for (const auto& candidate : installer_candidates(url, options.sources)) {
    auto response = client->get(candidate, {}, kInstallerLimit);
    if (response.outcome == platform::HttpOutcome::TransportFailed ||
        (response.outcome == platform::HttpOutcome::Complete && !response.ok())) {
      last_error = !response.error.empty() ? response.error : "HTTP " + std::to_string(response.status);
      continue;
    }
    // A body that broke off counts as incomplete, like a short one.
    if (response.outcome != platform::HttpOutcome::Complete || !looks_like_installer(response)) {
      last_error = "下载到的文件不完整，尝试切换下一个源";
      continue;
    }
    return detail::store_installer(target, response.body);
  }
  return base::err("下载新版安装包失败: " + last_error);
}

}  // namespace updater
