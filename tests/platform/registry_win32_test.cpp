#include "platform/registry.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace platform {
namespace {

// A key of its own under HKEY_CURRENT_USER, removed again after each test.
class Registry : public ::testing::Test {
 protected:
  // One key per process: the tests run side by side.
  void SetUp() override {
    const std::string id = std::to_string(GetCurrentProcessId());
    key_utf8_ = "Software\\VorlinkTest\\英雄联盟 " + id;
    key_wide_ = L"Software\\VorlinkTest\\英雄联盟 " + std::wstring(id.begin(), id.end());
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key_wide_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                              nullptr),
              ERROR_SUCCESS);
  }
  void TearDown() override {
    RegCloseKey(key_);
    RegDeleteTreeW(HKEY_CURRENT_USER, key_wide_.c_str());
  }
  void write_string(const wchar_t* name, const std::wstring& text, DWORD type = REG_SZ) {
    ASSERT_EQ(RegSetValueExW(key_, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }
  void write_bytes(const wchar_t* name, DWORD type, const void* data, DWORD size) {
    ASSERT_EQ(RegSetValueExW(key_, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
  }
  std::optional<std::string> read(const char* name, std::size_t max_units = 512) {
    return read_registry_string(RegistryRoot::CurrentUser, key_utf8_, name, max_units);
  }

  std::string key_utf8_;
  std::wstring key_wide_;
  HKEY key_ = nullptr;
};

TEST_F(Registry, StringValueWrittenByTheTestIsReadBackAsUtf8) {
  write_string(L"InstallPath", L"  D:\\WeGameApps\\英雄联盟\\ ");
  EXPECT_EQ(read("InstallPath"), "  D:\\WeGameApps\\英雄联盟\\ ");
}

TEST_F(Registry, MissingWrongTypeEmptyAndTooLongValuesAreAbsent) {
  const DWORD number = 5;
  write_bytes(L"Number", REG_DWORD, &number, sizeof number);
  write_string(L"Empty", L"");
  write_string(L"Long", std::wstring(600, L'x'));
  write_string(L"Fits", std::wstring(511, L'y'));
  EXPECT_EQ(read("Missing"), std::nullopt);
  EXPECT_EQ(read("Number"), std::nullopt);
  EXPECT_EQ(read("Empty"), std::nullopt);
  EXPECT_EQ(read("Long"), std::nullopt);
  EXPECT_EQ(read("Fits"), std::string(511, 'y'));
  EXPECT_EQ(read_registry_string(RegistryRoot::CurrentUser, "Software\\VorlinkTest\\Nothing", "InstallPath"),
            std::nullopt);
  EXPECT_EQ(read_registry_string(RegistryRoot::LocalMachine, "SOFTWARE\\VorlinkTest\\Nothing", "InstallPath"),
            std::nullopt);
}

TEST_F(Registry, TextEndsAtTheFirstNul) {
  const wchar_t data[] = L"C:\\Games\0junk";
  write_bytes(L"WithNul", REG_SZ, data, sizeof data);
  EXPECT_EQ(read("WithNul"), "C:\\Games");
}

TEST_F(Registry, DwordValues) {
  const DWORD enabled = 1;
  write_bytes(L"ProxyEnable", REG_DWORD, &enabled, sizeof enabled);
  write_string(L"ProxyServer", L"127.0.0.1:8888");
  EXPECT_EQ(read_registry_dword(RegistryRoot::CurrentUser, key_utf8_, "ProxyEnable"), 1u);
  EXPECT_EQ(read_registry_dword(RegistryRoot::CurrentUser, key_utf8_, "ProxyServer"), std::nullopt);
  EXPECT_EQ(read_registry_dword(RegistryRoot::CurrentUser, key_utf8_, "Missing"), std::nullopt);
  EXPECT_EQ(read("ProxyServer"), "127.0.0.1:8888");
}

}  // namespace
}  // namespace platform
