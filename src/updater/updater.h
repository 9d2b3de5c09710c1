#pragma once
// Keeping the program current: the release check over the four release
// sources, the installer download and the silent upgrade.
//
// The backend worker runs each of these on a one-shot thread of its own:
//
//   auto checked = updater::check_latest_release();          // blocking, ~8 s worst case per source
//   if (checked) use(checked->has_update, checked->latest_version, ...);
//   else show("检查更新失败: " + checked.error());
//
//   auto file = updater::download_installer(checked->download_url);  // blocking
//   if (file) {
//     log(file->path());
//     auto launched = updater::launch_installer_and_upgrade(std::move(*file));
//     if (launched) quit();  // the installer replaces the executable
//     else show(launched.error());
//   }
//
// Every call builds its own HTTP client, so calls may overlap; only one
// download at a time writes the installer file (a second waits for the
// first to finish).

#include <compare>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/result.h"
#include "platform/http_agent.h"

namespace updater {

// The running version.
inline constexpr std::string_view kCurrentVersion = "1.0.1";
// The installer's file name in the user's temporary folder.
inline constexpr std::string_view kInstallerFileName = "VorlinkTolvyHelper_Update_Setup.exe";

struct UpdateCheckResult {
  std::string current_version;   // always kCurrentVersion
  std::string latest_version;    // trimmed, leading "v"/"V" removed
  std::string release_notes;     // trimmed; may be empty
  std::string download_url;      // the installer, http:// or https://; empty when none is known
  std::string release_page_url;  // always http:// or https://
  bool has_update = false;

  bool operator==(const UpdateCheckResult&) const = default;
};

struct SemVer {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t patch = 0;

  auto operator<=>(const SemVer&) const = default;
};

// "v1.2.3" -> (1, 2, 3); missing or unreadable pieces count 0, pieces after
// the third are ignored.
SemVer parse_semver(std::string_view text);

// Where releases are published: base addresses without a trailing "/".
struct ReleaseSources {
  std::string product_site_base;   // the product's own web site
  std::string product_page_base;   // its page on the code-hosting site's page service
  std::string raw_mirror_base;     // raw-file proxy mirror, fetches the address written behind it
  std::string raw_file_base;       // the code-hosting site's raw-file host
  std::string code_host_base;      // the code-hosting site (release pages, hosted installers)
  std::string release_api_base;    // the code-hosting site's API
  std::string release_repository;  // "owner/name"
};

// The shipped addresses.
ReleaseSources default_release_sources();

// The publisher whose signature an installer must carry before it is started:
// the signing certificate's subject common name or its SHA-1 thumbprint (40
// hex digits, any case). Set at build time (VORLINK_INSTALLER_SIGNER).
std::string default_installer_signer();

// A proxy address for the client ("" for none) and the hosts that skip it.
struct UserProxy {
  std::string proxy;
  // Hosts reached directly (Linux: no_proxy / NO_PROXY; "*" is every host).
  std::vector<std::string> bypass;
};

struct UpdaterOptions {
  ReleaseSources sources = default_release_sources();
  std::string installer_signer = default_installer_signer();
  // Trusted besides the system's roots (tests: a test CA).
  std::string extra_ca_file;
  // Hosts sent to another address (tests: 127.0.0.1).
  std::vector<platform::HostPin> pins;
  // Empty: the user's temporary folder.
  std::filesystem::path temp_dir;
  // Unset: the user's proxy settings (user_proxy()).
  std::optional<UserProxy> proxy;
  // Unset: the system clock.
  const base::Clock* clock = nullptr;
};

// ---- HTTP client with the user's proxy -------------------------------------

// The proxy of the user's settings. Windows: the current user's Internet
// Settings (ProxyEnable, ProxyServer). Linux: https_proxy, HTTPS_PROXY, then
// http_proxy, with no_proxy.
UserProxy user_proxy();

// The rules on the raw facts, for each platform's reader (and the tests).
// `enable` and `server` as the registry gave them (absent: unreadable).
std::string proxy_from_internet_settings(std::optional<uint32_t> enable, std::optional<std::string> server);
// `lookup` returns a variable's value, absent when unset.
UserProxy proxy_from_environment(const std::function<std::optional<std::string>(const char*)>& lookup);
// "http://" put in front of a text without http:// or https://, trailing "/"
// removed; empty when the client would not take the address.
std::string normalise_proxy(std::string_view text);
// True when `host` is reached without the proxy under this bypass list.
bool bypasses_proxy(const std::vector<std::string>& bypass, std::string_view host);

// One client for the release check or the download: certificates and host
// names verified, redirects followed, http and https only, connect time-out
// 4 s, the user's proxy, user-agent "VorlinkTolvyHelper/1.0.1".
class UpdaterHttpClient {
 public:
  platform::HttpResponse get(const std::string& url, std::vector<platform::HttpHeader> headers,
                             std::size_t body_limit) const;
  // The proxy in use ("" for none).
  const std::string& proxy() const { return proxy_; }

 private:
  friend base::Result<UpdaterHttpClient> build_http_agent(base::Millis, const UpdaterOptions&, const UserProxy&);
  std::shared_ptr<platform::HttpAgent> proxied_;
  std::shared_ptr<platform::HttpAgent> direct_;  // for bypassed hosts; null when the list is empty
  std::vector<std::string> bypass_;
  std::string proxy_;
};

base::Result<UpdaterHttpClient> build_http_agent(base::Millis read_timeout, const UpdaterOptions& options,
                                                 const UserProxy& proxy);
base::Result<UpdaterHttpClient> build_http_agent(base::Millis read_timeout, const UpdaterOptions& options = {});

// ---- release check ---------------------------------------------------------

// A release document whose tag is not a version ("9.9.9\n[...]", "latest").
inline constexpr std::string_view kNotAVersion = "解析版本信息失败: 版本号无效";

// Asks the sources in order; the first usable answer decides, and a source
// whose tag is no version is passed over. Errors:
// "无法连接更新服务器，请检查网络或前往官网手动下载" (every source failed),
// "解析版本信息失败: {parser's message}", kNotAVersion (the sources that
// answered gave no version).
base::Result<UpdateCheckResult> check_latest_release(const UpdaterOptions& options = {});

// The result for one release document (the body a source gave). Error
// kNotAVersion for a tag that is not a version: digits first (after leading
// "v"s), then only letters, digits, ".", "-" and "+". An installer address
// that is not http:// or https:// (any case) counts as none: a
// "download_url" of another kind leaves the choice to the assets.
base::Result<UpdateCheckResult> read_release_document(std::string_view body, const ReleaseSources& sources);

// ---- installer download and start ------------------------------------------

// The stored installer, held open so that nothing can change or replace it
// until it is started (or this object goes). Move-only.
class DownloadedInstaller {
 public:
  struct File;  // the system's open file
  struct FileCloser {
    void operator()(File* file) const;
  };
  using FilePtr = std::unique_ptr<File, FileCloser>;

  DownloadedInstaller(std::filesystem::path path, FilePtr file) : path_(std::move(path)), file_(std::move(file)) {}

  const std::filesystem::path& path() const { return path_; }
  File& file() const { return *file_; }

 private:
  std::filesystem::path path_;
  FilePtr file_;
};

// The addresses one download tries, in order.
std::vector<std::string> installer_candidates(std::string_view url, const ReleaseSources& sources);

// Fetches the installer and stores it as kInstallerFileName in the temporary
// folder. Errors: "该版本未提供安装包下载地址", "下载新版安装包失败: {}",
// "写入更新包失败: {}", "保存更新包失败: {}".
base::Result<DownloadedInstaller> download_installer(std::string_view url, const UpdaterOptions& options = {});

// True when a signing certificate with this subject common name and SHA-1
// thumbprint (hex) is the expected signer: `expected` is either 40 hex
// digits (spaces and colons between them allowed, any case) compared with
// the thumbprint, or a common name compared exactly. An empty `expected`
// matches nothing.
bool is_expected_signer(std::string_view common_name, std::string_view thumbprint, std::string_view expected);

// True where the downloaded installer can be started (Windows). Elsewhere
// the upgrade is the user's, from the release page: nothing is downloaded.
bool installs_in_place();

// Windows: checks the file's Authenticode signature and its signer, then
// starts it with "/SILENT /CLOSEAPPLICATIONS /RESTARTAPPLICATIONS /NORESTART"
// and does not wait. On success the caller ends the program. Error:
// "启动安装程序失败: {}". Linux has no installer: always that error.
base::Result<void> launch_installer_and_upgrade(DownloadedInstaller installer, const UpdaterOptions& options = {});

}  // namespace updater
