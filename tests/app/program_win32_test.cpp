// The real VorlinkTolvyHelper.exe under Wine, started from a base folder of its
// own: without a usable WebView2 runtime it shows the missing-component box
// and ends with exit code 0 once the box is closed.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/win32_app_support.h"
#include "app/window_facts.h"
#include "fakes/fakes_win32.h"
#include "platform/wide_text_win32.h"

namespace {

namespace fs = std::filesystem;
using namespace win32_app;

// A copy of the program with the settings and sample data beside it, and
// optionally a stand-in loader.
class ProgramFolder {
 public:
  explicit ProgramFolder(const fs::path& loader) {
    const fs::path exe = win32_fakes::windows_path(VORLINK_EXE);
    const fs::path source = win32_fakes::windows_path(VORLINK_SOURCE_DIR);
    // A link where the file system allows one: the executable is large.
    std::error_code no_link;
    fs::create_hard_link(exe, folder_.path() / "VorlinkTolvyHelper.exe", no_link);
    if (no_link) fs::copy_file(exe, folder_.path() / "VorlinkTolvyHelper.exe");
    fs::copy_file(source / "resources" / "config.json", folder_.path() / "config.json");
    fs::copy(source / "data", folder_.path() / "data", fs::copy_options::recursive);
    if (!loader.empty()) fs::copy_file(loader, folder_.path() / "WebView2Loader.dll");
  }
  const fs::path& path() const { return folder_.path(); }
  std::string log() const {
    std::ifstream in(folder_.path() / "helper.log", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  TempFolder folder_{"vorlink-program"};
};

class Process {
 public:
  Process(const ProgramFolder& folder) {
    std::wstring command = L"\"" + (folder.path() / "VorlinkTolvyHelper.exe").wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    started_ = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              folder.path().c_str(), &startup, &info_);
    if (started_) CloseHandle(info_.hThread);
  }
  ~Process() {
    if (!started_) return;
    if (WaitForSingleObject(info_.hProcess, 0) != WAIT_OBJECT_0) {
      TerminateProcess(info_.hProcess, 1);
      WaitForSingleObject(info_.hProcess, 10000);
    }
    CloseHandle(info_.hProcess);
  }
  bool started() const { return started_; }
  DWORD id() const { return info_.dwProcessId; }

  // The exit code once the process has ended within `limit`.
  std::optional<DWORD> wait_exit(DWORD limit_ms) {
    if (WaitForSingleObject(info_.hProcess, limit_ms) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(info_.hProcess, &code);
    return code;
  }

 private:
  PROCESS_INFORMATION info_{};
  bool started_ = false;
};

// The process's top-level window with this title.
HWND window_of(DWORD process, const std::string& title) {
  struct Search {
    DWORD process;
    std::wstring title;
    HWND found;
  } search{process, platform::widen(title), nullptr};
  EnumWindows(
      [](HWND hwnd, LPARAM context) -> BOOL {
        auto* s = reinterpret_cast<Search*>(context);
        DWORD owner = 0;
        GetWindowThreadProcessId(hwnd, &owner);
        wchar_t text[256] = {};
        GetWindowTextW(hwnd, text, 256);
        if (owner == s->process && s->title == text) {
          s->found = hwnd;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The texts of a dialog's controls.
std::vector<std::string> control_texts(HWND dialog) {
  std::vector<std::string> texts;
  EnumChildWindows(
      dialog,
      [](HWND child, LPARAM list) -> BOOL {
        const int length = GetWindowTextLengthW(child);
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        GetWindowTextW(child, text.data(), length + 1);
        text.resize(static_cast<size_t>(length));
        reinterpret_cast<std::vector<std::string>*>(list)->push_back(platform::narrow(text));
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&texts));
  return texts;
}

std::string box_text(HWND box) {
  for (const auto& text : control_texts(box)) {
    if (text.rfind("初始化界面组件失败（", 0) == 0) return text;
  }
  return {};
}

// Message boxes draw their text with the line breaks as given, or as "\r\n".
std::string without_carriage_returns(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

struct Case {
  const char* what;
  const char* mode;  // the stand-in's mode; nullptr: no loader at all
  bool without_export;
  const char* cause_start;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.what; }

class MissingRuntime : public ::testing::TestWithParam<Case> {};

TEST_P(MissingRuntime, ShowsTheBoxAndEndsWithExitCodeZero) {
  const Case& c = GetParam();
  const fs::path loader =
      !c.mode ? fs::path() : c.without_export ? standin_loader_without_export() : standin_loader();
  ProgramFolder folder(loader);
  set_env(L"VORLINK_STANDIN_WEBVIEW2", c.mode ? platform::widen(c.mode) : L"");
  Process program(folder);
  set_env(L"VORLINK_STANDIN_WEBVIEW2", L"");
  ASSERT_TRUE(program.started()) << GetLastError();

  HWND box = nullptr;
  // The worker gets up to 12 s to bring up its panel before the windows are made.
  ASSERT_TRUE(eventually([&] { return (box = window_of(program.id(), app::kMissingWebViewCaption)) != nullptr; },
                         60000ms))
      << "no box; exit code " << program.wait_exit(0).value_or(259) << "; helper.log:\n" << folder.log();
  std::string text;
  ASSERT_TRUE(eventually([&] { return !(text = box_text(box)).empty(); }, 5000ms));
  text = without_carriage_returns(text);
  const std::string head = "初始化界面组件失败（";
  const std::string tail =
      "）。\n\n请先安装微软官方 Microsoft Edge WebView2 Runtime 后重试：\n"
      "https://developer.microsoft.com/microsoft-edge/webview2/";
  ASSERT_GT(text.size(), head.size() + tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  const std::string cause = text.substr(head.size(), text.size() - head.size() - tail.size());
  EXPECT_EQ(cause.rfind(c.cause_start, 0), 0u) << cause;
  if (HWND main = window_of(program.id(), app::kMainWindowTitle)) {
    EXPECT_FALSE(IsWindowVisible(main));
  }

  // The worker started and logged while the box was up: its degraded-mode
  // line (no Windows OCR under Wine) and how its start ended.
  const std::regex line_format(R"(^\[\d+\] .+$)");
  EXPECT_TRUE(eventually(
      [&] {
        const std::string log = folder.log();
        return log.find("[降级运行] ") != std::string::npos &&
               (log.find("软件启动成功 | ") != std::string::npos || log.find("[错误] ") != std::string::npos);
      },
      30000ms))
      << folder.log();
  std::istringstream lines(folder.log());
  for (std::string line; std::getline(lines, line);) EXPECT_TRUE(std::regex_match(line, line_format)) << line;

  PostMessageW(box, WM_COMMAND, IDOK, 0);
  const auto code = program.wait_exit(30000);
  ASSERT_TRUE(code.has_value()) << "the program did not end after the box was closed";
  EXPECT_EQ(*code, 0u);
  EXPECT_FALSE(fs::exists(folder.path() / "crash.log"));
}

bool has_line(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// With a working (stand-in) runtime: both web views are made over one
// environment on the loopback pages, hidden; then either the worker's start
// fails (a "[错误] …" line), whose exit event ends the program with code 0, or
// it runs on and the main window shows by itself shortly after.
TEST(ProgramWithWebViews, MakesBothViewsOnThePanelPagesThenFollowsTheWorker) {
  ProgramFolder folder(standin_loader());
  const fs::path calls = folder.path() / "calls.txt";
  set_env(L"VORLINK_STANDIN_WEBVIEW2", L"works");
  set_env(L"VORLINK_STANDIN_WEBVIEW2_LOG", calls.wstring());
  Process program(folder);
  set_env(L"VORLINK_STANDIN_WEBVIEW2", L"");
  set_env(L"VORLINK_STANDIN_WEBVIEW2_LOG", L"");
  ASSERT_TRUE(program.started()) << GetLastError();

  ASSERT_TRUE(eventually([&] { return has_line(read_lines(calls), "view 2 navigate http://127.0.0.1:17320/hud"); },
                         60000ms))
      << folder.log();
  const auto lines = read_lines(calls);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "environment " + (fs::temp_directory_path() / "vorlink_tolvy_wv2").string());
  for (const char* line : {"view 1 background 245 247 250 255", "view 1 devtools 1",
                           "view 1 navigate http://127.0.0.1:17320/", "view 1 visible 0",
                           "view 2 background 0 0 0 0", "view 2 devtools 0", "view 2 visible 0"}) {
    EXPECT_TRUE(has_line(lines, line)) << line;
  }
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("environment", 0) == 0; }),
            1);

  std::string ended;
  ASSERT_TRUE(eventually(
      [&] {
        const std::string log = folder.log();
        if (log.find("[错误] ") != std::string::npos) ended = "failed";
        if (log.find("软件启动成功 | ") != std::string::npos) ended = "running";
        return !ended.empty();
      },
      30000ms))
      << folder.log();
  if (ended == "failed") {
    const auto code = program.wait_exit(30000);
    ASSERT_TRUE(code.has_value()) << "the exit event did not end the program";
    EXPECT_EQ(*code, 0u);
    EXPECT_FALSE(fs::exists(folder.path() / "crash.log"));
  } else {
    EXPECT_TRUE(eventually([&] { return has_line(read_lines(calls), "view 1 visible 1"); }, 30000ms));
    HWND main = window_of(program.id(), app::kMainWindowTitle);
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(IsWindowVisible(main));
  }
}

// A second copy sends the running one its show request and ends at once with
// exit code 0, creating nothing; the first shows its hidden main window again.
TEST(ProgramWithWebViews, ASecondCopyAsksTheFirstToShowItsWindowAndEnds) {
  ProgramFolder first_folder(standin_loader());
  // Made first, removed last: its executable shares the running first copy's file.
  ProgramFolder second_folder{fs::path()};
  const fs::path calls = first_folder.path() / "calls.txt";
  set_env(L"VORLINK_STANDIN_WEBVIEW2", L"works");
  set_env(L"VORLINK_STANDIN_WEBVIEW2_LOG", calls.wstring());
  Process first(first_folder);
  set_env(L"VORLINK_STANDIN_WEBVIEW2", L"");
  set_env(L"VORLINK_STANDIN_WEBVIEW2_LOG", L"");
  ASSERT_TRUE(first.started()) << GetLastError();
  std::string log;
  ASSERT_TRUE(eventually(
      [&] {
        log = first_folder.log();
        return log.find("软件启动成功 | ") != std::string::npos || log.find("[错误] ") != std::string::npos;
      },
      60000ms))
      << log;
  if (log.find("软件启动成功 | ") == std::string::npos) {
    GTEST_SKIP() << "the worker ended at start-up, so there is no running copy to ask:\n" << log;
  }
  HWND main = nullptr;
  ASSERT_TRUE(eventually([&] { return (main = window_of(first.id(), app::kMainWindowTitle)) && IsWindowVisible(main); },
                         30000ms))
      << "the main window was never shown by itself";
  PostMessageW(main, WM_CLOSE, 0, 0);
  ASSERT_TRUE(eventually([&] { return !IsWindowVisible(main); }));
  // The window hides before its page is told: wait for both.
  ASSERT_TRUE(eventually([&] { return read_lines(calls).back() == "view 1 visible 0"; }));

  Process second(second_folder);
  ASSERT_TRUE(second.started()) << GetLastError();
  const auto code = second.wait_exit(20000);
  ASSERT_TRUE(code.has_value()) << "the second copy did not end";
  EXPECT_EQ(*code, 0u);
  EXPECT_FALSE(fs::exists(second_folder.path() / "helper.log"));
  EXPECT_FALSE(fs::exists(second_folder.path() / "crash.log"));
  EXPECT_TRUE(eventually([&] { return IsWindowVisible(main); }, 30000ms)) << first_folder.log();
  EXPECT_TRUE(eventually([&] { return read_lines(calls).back() == "view 1 visible 1"; }));
}

// What the linked executable carries: the manifest, the version information
// and the icon, and the windows subsystem (no console window).
TEST(ProgramExecutable, CarriesItsManifestVersionAndIconAndHasNoConsole) {
  const std::wstring exe = fs::path(win32_fakes::windows_path(VORLINK_EXE)).wstring();
  HMODULE image = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(image, nullptr) << GetLastError();
  HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
  ASSERT_NE(found, nullptr);
  const std::string manifest(static_cast<const char*>(LockResource(LoadResource(image, found))),
                             SizeofResource(image, found));
  for (const char* part : {"level=\"requireAdministrator\"", ">PerMonitorV2<", ">true/pm<"}) {
    EXPECT_NE(manifest.find(part), std::string::npos) << part;
  }
  EXPECT_NE(FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14)), nullptr);  // RT_GROUP_ICON
  FreeLibrary(image);

  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::string block(size, '\0');
  ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, block.data()));
  wchar_t* text = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\StringFileInfo\\080404b0\\ProductVersion",
                             reinterpret_cast<void**>(&text), &length));
  EXPECT_EQ(std::wstring(text), L"1.0.1");

  std::ifstream file(fs::path(exe), std::ios::binary);
  IMAGE_DOS_HEADER dos{};
  file.read(reinterpret_cast<char*>(&dos), sizeof dos);
  IMAGE_NT_HEADERS64 nt{};
  file.seekg(dos.e_lfanew);
  file.read(reinterpret_cast<char*>(&nt), sizeof nt);
  ASSERT_EQ(nt.Signature, IMAGE_NT_SIGNATURE);
  EXPECT_EQ(nt.OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
}

INSTANTIATE_TEST_SUITE_P(
    EachWayTheRuntimeIsMissing, MissingRuntime,
    ::testing::Values(Case{"NoLoader", nullptr, false, "加载 WebView2Loader.dll 失败: "},
                      Case{"LoaderWithoutItsExport", "works", true, "WebView2Loader.dll 缺少 "},
                      Case{"NoRuntimeInstalled", "refuse", false, "创建 WebView2 运行环境失败: 0x80070002"},
                      Case{"DataFolderDenied", "deny-folder", false, "创建 WebView2 运行环境失败: 0x80070005"},
                      Case{"DataFolderInUse", "folder-in-use", false, "创建 WebView2 运行环境失败: 0x8007139F"},
                      Case{"NoEnvironment", "no-environment", false, "创建 WebView2 运行环境失败: 未返回运行环境"},
                      Case{"ControllerFails", "controller-fails", false, "创建 WebView2 控件失败: 0x80004004"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.what); });

}  // namespace
