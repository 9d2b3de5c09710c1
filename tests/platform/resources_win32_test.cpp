// The program's resources as Windows reads them from an executable that
// carries them (this test program links the same resource object).

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "platform/program_icon_win32.h"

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
                           "level=\"requireAdministrator\"", "uiAccess=\"false\"", ">true/pm<", ">PerMonitorV2<"}) {
    EXPECT_NE(manifest.find(part), std::string::npos) << part;
  }
}

// Windows OCR and a current WebView2 runtime exist from Windows 10 on: the
// manifest names Windows 10 and 11 alone, and version 6 of the common controls.
TEST(Resources, ManifestNamesWindows10And11OnlyAndCommonControls6) {
  const std::string manifest = manifest_text();
  ASSERT_FALSE(manifest.empty());
  size_t supported = 0;
  for (size_t at = 0; (at = manifest.find("<supportedOS ", at)) != std::string::npos; ++at) ++supported;
  EXPECT_EQ(supported, 1u);
  EXPECT_NE(manifest.find("<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"), std::string::npos);
  for (const char* older : {"{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
                            "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{e2011457-1546-43c5-a5fe-008deee3d3f0}"}) {
    EXPECT_EQ(manifest.find(older), std::string::npos) << older;
  }
  const size_t dependency = manifest.find("<dependentAssembly>");
  ASSERT_NE(dependency, std::string::npos);
  const std::string assembly = manifest.substr(dependency, manifest.find("</dependentAssembly>") - dependency);
  for (const char* part : {"name=\"Microsoft.Windows.Common-Controls\"", "version=\"6.0.0.0\"",
                           "publicKeyToken=\"6595b64144ccf1df\"", "type=\"win32\""}) {
    EXPECT_NE(assembly.find(part), std::string::npos) << part;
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

// The icons are drawn for the DPI they are shown at: at 150 % a title bar
// gets a 24-pixel icon of its own, not the 16-pixel one stretched.
int width_of(HICON icon) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return 0;
  BITMAP bitmap{};
  GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return bitmap.bmWidth;
}

TEST(ProgramIcon, LoadsAtTheSizeOfEachDpi) {
  const struct {
    UINT dpi;
    int small;
    int large;
  } cases[] = {{96, 16, 32}, {120, 20, 40}, {144, 24, 48}, {192, 32, 64}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dpi);
    EXPECT_EQ(platform::icon_side(platform::IconKind::Small, c.dpi), c.small);
    EXPECT_EQ(platform::icon_side(platform::IconKind::Large, c.dpi), c.large);
    for (auto [kind, side] : {std::pair{platform::IconKind::Small, c.small}, std::pair{platform::IconKind::Large, c.large}}) {
      HICON icon = platform::load_program_icon(GetModuleHandleW(nullptr), kind, c.dpi);
      ASSERT_NE(icon, nullptr);
      EXPECT_EQ(width_of(icon), side);
      DestroyIcon(icon);
    }
  }
}

TEST(ProgramIcon, TheTrayIconIsTheProgramsAtTheSystemsSmallSize) {
  HICON icon = platform::load_tray_icon(GetModuleHandleW(nullptr));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(width_of(icon), platform::icon_side(platform::IconKind::Small, platform::system_dpi()));
  HICON application = LoadIconW(nullptr, IDI_APPLICATION);
  EXPECT_NE(icon, application) << "fell back to the system's icon";
  DestroyIcon(icon);
}

}  // namespace
