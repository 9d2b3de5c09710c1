// The program's resources as Windows reads them from an executable that
// carries them (this test program links the same resource object).

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

std::wstring this_executable() {
  std::wstring buffer(32768, L'\0');
  buffer.resize(GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size())));
  return buffer;
}

std::string manifest_text() {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
  if (!found) return {};
  HGLOBAL loaded = LoadResource(nullptr, found);
  return std::string(static_cast<const char*>(LockResource(loaded)), SizeofResource(nullptr, found));
}

TEST(Resources, VersionInformationNamesTheProductAndVersion) {
  const std::wstring exe = this_executable();
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::string block(size, '\0');
  ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, block.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00010000u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);

  struct Case {
    const wchar_t* key;
    const wchar_t* value;
  } cases[] = {{L"FileDescription", L"沃林托维助手"},
               {L"ProductName", L"沃林托维助手"},
               {L"ProductVersion", L"1.0.1"},
               {L"FileVersion", L"1.0.1"},
               {L"OriginalFilename", L"VorlinkTolvyHelper.exe"}};
  for (const auto& c : cases) {
    wchar_t* text = nullptr;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\080404b0\\") + c.key;
    ASSERT_TRUE(VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&text), &length)) << c.key;
    EXPECT_EQ(std::wstring(text), c.value) << c.key;
  }
}

TEST(Resources, ManifestAsksForAdministratorAndPerMonitorDpiV2) {
  const std::string manifest = manifest_text();
  ASSERT_FALSE(manifest.empty());
  for (const char* part : {"name=\"VorlinkTolvyHelper\"", "<description>沃林托维助手</description>",
                           "level=\"requireAdministrator\"", "uiAccess=\"false\"", ">true/pm<", ">PerMonitorV2<",
                           "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}) {
    EXPECT_NE(manifest.find(part), std::string::npos) << part;
  }
}

TEST(Resources, IconLoadsInTheSizesTheShellAsksFor) {
  for (int size : {16, 32, 48, 256}) {
    HANDLE icon = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0);
    ASSERT_NE(icon, nullptr) << size;
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(static_cast<HICON>(icon), &info)) << size;
    BITMAP bitmap{};
    GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
    EXPECT_EQ(bitmap.bmWidth, size);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(static_cast<HICON>(icon));
  }
}

}  // namespace
