// The WebView2 loader at run time, against the stand-in loader built with the tests.

#include "app/webview_host_win32.h"

#include <gtest/gtest.h>
#include <objbase.h>

#include "app/win32_app_support.h"
#include "app/window_facts.h"
#include "platform/wide_text_win32.h"

namespace {

using namespace win32_app;

// A plain 300 x 200 window for a web view to fill.
HWND make_parent() {
  // STATIC is a system class and needs no registration. A popup without a border has a client area
  // of the full 300 x 200, which is the size the bounds line in the log must show.
  return CreateWindowExW(0, L"STATIC", L"parent", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

class WebViewHost : public ::testing::Test {
 protected:
  void SetUp() override {
    // WebView2 needs a single-threaded apartment. The test body's environment and views are
    // locals, so they are released before TearDown calls CoUninitialize.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    set_env(L"VORLINK_STANDIN_WEBVIEW2_LOG", log_file().wstring());
  }
  void TearDown() override {
    set_env(L"VORLINK_STANDIN_WEBVIEW2", L"");
    set_env(L"VORLINK_STANDIN_WEBVIEW2_LOG", L"");
    CoUninitialize();
  }
  std::filesystem::path log_file() const { return folder.path() / "calls.txt"; }

  TempFolder folder{"vorlink-webview-host"};
};

TEST_F(WebViewHost, EachWayTheEnvironmentFailsIsAnErrorNamingItsCause) {
  struct Case {
    const char* mode;
    std::filesystem::path loader;
    // Just the start is compared, because the system's own message text may follow and its
    // language varies.
    std::string error_start;
  };
  const Case cases[] = {
      {"works", folder.path() / "absent" / "WebView2Loader.dll", "加载 WebView2Loader.dll 失败: "},
      {"works", standin_loader_without_export(), "WebView2Loader.dll 缺少 CreateCoreWebView2EnvironmentWithOptions"},
      {"refuse", standin_loader(), "创建 WebView2 运行环境失败: 0x80070002"},
      {"deny-folder", standin_loader(), "创建 WebView2 运行环境失败: 0x80070005"},
      {"folder-in-use", standin_loader(), "创建 WebView2 运行环境失败: 0x8007139F"},
      {"no-environment", standin_loader(), "创建 WebView2 运行环境失败: 未返回运行环境"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode + std::string(" ") + c.loader.string());
    // The mode names are plain ASCII, so widening them character by character is enough.
    set_env(L"VORLINK_STANDIN_WEBVIEW2", std::wstring(c.mode, c.mode + strlen(c.mode)));
    auto environment = app::WebViewEnvironment::create(c.loader, folder.path() / "data");
    ASSERT_FALSE(environment.ok());
    EXPECT_EQ(environment.error().rfind(c.error_start, 0), 0u) << environment.error();
  }
}

TEST_F(WebViewHost, AWebViewLoadsItsPageWithItsBackgroundAndTools) {
  set_env(L"VORLINK_STANDIN_WEBVIEW2", L"works");
  auto environment = app::WebViewEnvironment::create(standin_loader(), folder.path() / "data");
  ASSERT_TRUE(environment.ok()) << environment.error();
  HWND parent = make_parent();
  ASSERT_NE(parent, nullptr);
  app::WebViewOptions options;
  options.url = app::main_page_url();
  // Red, green, blue and alpha, in the order the log prints them.
  options.background[0] = 245;
  options.background[1] = 247;
  options.background[2] = 250;
  options.background[3] = 255;
  options.dev_tools = true;
  {
    // The view lives in this inner block so that it closes before its parent window is destroyed;
    // that gives the log's final "close".
    auto view = (*environment)->create_view(parent, options);
    ASSERT_TRUE(view.ok()) << view.error();
    (*view)->set_visible(false);
    (*view)->run_script("window.__refreshHud && window.__refreshHud();");
  }
  DestroyWindow(parent);
  // Compared as a whole, so the order counts too: background, tools and bounds are in place before
  // the page is navigated to.
  const std::vector<std::string> expected = {
      "environment " + (folder.path() / "data").string(),
      "view 1 parent window",
      "view 1 background 245 247 250 255",
      "view 1 devtools 1",
      "view 1 bounds 0 0 300 200",
      "view 1 navigate http://127.0.0.1:17320/",
      "view 1 visible 0",
      "view 1 script window.__refreshHud && window.__refreshHud();",
      "view 1 close",
  };
  EXPECT_EQ(read_lines(log_file()), expected);
}

TEST_F(WebViewHost, AControllerThatFailsIsAnError) {
  set_env(L"VORLINK_STANDIN_WEBVIEW2", L"controller-fails");
  auto environment = app::WebViewEnvironment::create(standin_loader(), folder.path() / "data");
  ASSERT_TRUE(environment.ok()) << environment.error();
  HWND parent = make_parent();
  auto view = (*environment)->create_view(parent, app::WebViewOptions{});
  // Destroyed before the assertions, so the window goes even when one of them ends the test.
  DestroyWindow(parent);
  ASSERT_FALSE(view.ok());
  EXPECT_EQ(view.error().rfind("创建 WebView2 控件失败: 0x80004004", 0), 0u) << view.error();
}

// Both places are absolute, so starting the program from another working directory changes
// neither.
TEST(WebViewPlaces, TheLoaderLiesBesideTheExecutableAndTheDataInTheTemporaryFolder) {
  EXPECT_EQ(app::web_view_loader_path(), platform::executable_path()->parent_path() / "WebView2Loader.dll");
  EXPECT_EQ(app::web_view_data_folder(), std::filesystem::temp_directory_path() / "vorlink_tolvy_wv2");
}

// The text stands inside the error boxes' own sentence ("…（0x80070002 …）。"),
// so it carries no stop or line end of the system's message.
TEST(WebViewErrors, AnHresultIsItsCodeAndTheSystemTextWithoutItsStop) {
  // The last case is a code without a system message: the text must then be the bare code, with no
  // space after it.
  struct Case {
    HRESULT result;
    const char* code;
    bool system_knows_it;
  } cases[] = {{HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "0x80070002", true},
               {E_ACCESSDENIED, "0x80070005", true},
               {E_OUTOFMEMORY, "0x8007000E", true},
               {HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), "0x8007007E", true},
               {static_cast<HRESULT>(0xA0BC1234), "0xA0BC1234", false}};
  for (const Case& c : cases) {
    const std::string text = app::describe_hresult(c.result);
    SCOPED_TRACE(text);
    if (!c.system_knows_it) {
      EXPECT_EQ(text, c.code);
      continue;
    }
    // More than the code and one space, so some message text must really follow.
    ASSERT_GT(text.size(), std::string(c.code).size() + 1);
    EXPECT_EQ(text.rfind(std::string(c.code) + " ", 0), 0u);
    // Checks the Western and the Chinese full stop, and also the blanks and line ends that may
    // surround them.
    for (const char* end : {".", "\xE3\x80\x82", "\r", "\n", " "}) {  // "\xE3\x80\x82" is "。"
      EXPECT_FALSE(text.ends_with(end)) << "ends with " << end;
    }
  }
}

TEST(WebViewErrors, TheSystemMessageLosesItsLineEndsAndStopOnly) {
  // The blank between stop and line end in the third case must go as well, while the dot inside
  // "1.0" stays because trimming works from the end. Text of line ends alone, or none, gives an
  // empty result.
  const struct {
    const wchar_t* given;
    const wchar_t* kept;
  } cases[] = {{L"系统找不到指定的文件。\r\n", L"系统找不到指定的文件"},
               {L"The system cannot find the file specified.\r\n", L"The system cannot find the file specified"},
               {L"拒绝访问。 \r\n", L"拒绝访问"},
               {L"全角句点．\n", L"全角句点"},
               {L"版本 1.0 可用", L"版本 1.0 可用"},
               {L"\r\n", L""},
               {L"", L""}};
  for (const auto& c : cases) EXPECT_EQ(platform::without_trailing_stop(c.given), c.kept);
}

}  // namespace
