#include "platform/registry.h"
#include "updater/updater.h"

namespace updater {

namespace {
constexpr std::string_view kInternetSettings = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
// "ProxyServer" is read into 512 bytes: 255 units and the terminating zero.
constexpr std::size_t kProxyServerUnits = 256;
}  // namespace

// Automatic configuration and the bypass list are not consulted.
UserProxy user_proxy() {
  using platform::RegistryRoot;
  UserProxy result;
  result.proxy = proxy_from_internet_settings(
      platform::read_registry_dword(RegistryRoot::CurrentUser, kInternetSettings, "ProxyEnable"),
      platform::read_registry_string(RegistryRoot::CurrentUser, kInternetSettings, "ProxyServer", kProxyServerUnits));
  return result;
}

}  // namespace updater
