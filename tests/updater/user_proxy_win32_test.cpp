// On Windows the user's proxy settings are the current user's Internet
// Settings in the registry. The test writes them and puts them back.

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <vector>

#include "updater/updater.h"

namespace {

constexpr const wchar_t* kKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

class InternetSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key_, nullptr),
              ERROR_SUCCESS);
    enable_ = read(L"ProxyEnable");
    server_ = read(L"ProxyServer");
  }
  void TearDown() override {
    restore(L"ProxyEnable", enable_);
    restore(L"ProxyServer", server_);
    RegCloseKey(key_);
  }

  void set_enable(DWORD value) {
    RegSetValueExW(key_, L"ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  }
  void set_server(const std::wstring& value) {
    RegSetValueExW(key_, L"ProxyServer", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }
  void remove(const wchar_t* name) { RegDeleteValueW(key_, name); }

 private:
  struct Saved {
    DWORD type = 0;
    std::vector<BYTE> data;
  };
  std::optional<Saved> read(const wchar_t* name) {
    Saved saved;
    DWORD size = 0;
    if (RegQueryValueExW(key_, name, nullptr, &saved.type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
    saved.data.resize(size);
    if (RegQueryValueExW(key_, name, nullptr, &saved.type, saved.data.data(), &size) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    return saved;
  }
  void restore(const wchar_t* name, const std::optional<Saved>& saved) {
    if (!saved) {
      RegDeleteValueW(key_, name);
      return;
    }
    RegSetValueExW(key_, name, 0, saved->type, saved->data.data(), static_cast<DWORD>(saved->data.size()));
  }
  HKEY key_ = nullptr;
  std::optional<Saved> enable_;
  std::optional<Saved> server_;
};

}  // namespace

TEST_F(InternetSettings, GiveTheProxyOfTheFirstWebEntry) {
  struct Case {
    std::optional<DWORD> enable;
    std::optional<std::wstring> server;
    std::string expected;
  } cases[] = {
      {1, L"proxy:3128", "http://proxy:3128"},
      {1, L"http=p1:80;https=p2:443", "http://p1:80"},
      {1, L"https=p2:443;http=p1:80", "http://p2:443"},
      {1, L"socks=s:1080", ""},
      {1, L"http=;https=p2:443", ""},
      {1, L"http://p3:8080/", "http://p3:8080"},
      {0, L"proxy:3128", ""},
      {std::nullopt, L"proxy:3128", ""},
      {1, std::nullopt, ""},
      {1, L"", ""},
      {1, std::wstring(255, L'p'), "http://" + std::string(255, 'p')},
      {1, std::wstring(256, L'p'), ""},  // longer than the 512-byte buffer
  };
  for (const auto& c : cases) {
    if (c.enable) set_enable(*c.enable);
    else remove(L"ProxyEnable");
    if (c.server) set_server(*c.server);
    else remove(L"ProxyServer");
    EXPECT_EQ(updater::user_proxy().proxy, c.expected) << c.expected;
  }
}

TEST_F(InternetSettings, ABrokenSettingOnlyRemovesTheProxy) {
  set_enable(1);
  set_server(L"http=bad host:1");
  auto client = updater::build_http_agent(base::Millis{8000});
  ASSERT_TRUE(client.ok()) << client.error();
  EXPECT_EQ(client->proxy(), "");
}
