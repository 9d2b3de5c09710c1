#pragma once
// Web views on Windows: WebView2 reached through WebView2Loader.dll, loaded at
// run time from the executable's folder. Creation is asynchronous in WebView2;
// here it waits, running the calling thread's messages meanwhile (the thread
// must be a single-threaded COM apartment with no other message loop).

#include <windows.h>
#include <unknwn.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/result.h"

namespace app {

namespace webview2 {
struct ICoreWebView2Controller;
struct ICoreWebView2;
}  // namespace webview2

struct WebViewOptions {
  std::string url;
  // RGBA; alpha 0 makes the page's own transparent parts show what lies below.
  uint8_t background[4] = {255, 255, 255, 255};
  bool dev_tools = false;
};

// One web view filling (part of) a window. Every call is on the creating thread;
// failures of the runtime are ignored.
class WebView {
 public:
  WebView(webview2::ICoreWebView2Controller* controller, webview2::ICoreWebView2* view);
  ~WebView();
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  void set_bounds(const RECT& bounds);
  // A web view that is not visible shows the page a hidden document.
  void set_visible(bool visible);
  void run_script(const std::string& script);
  void focus();

 private:
  webview2::ICoreWebView2Controller* controller_;
  webview2::ICoreWebView2* view_;
};

class WebViewEnvironment {
 public:
  // Loads `loader` and creates one environment over `user_data_folder`, which
  // every web view made from it shares. The error says which step failed and why.
  static base::Result<std::unique_ptr<WebViewEnvironment>> create(const std::filesystem::path& loader,
                                                                 const std::filesystem::path& user_data_folder);
  ~WebViewEnvironment();
  WebViewEnvironment(const WebViewEnvironment&) = delete;
  WebViewEnvironment& operator=(const WebViewEnvironment&) = delete;

  // A web view on `parent`, sized to its client area and showing `options.url`.
  base::Result<std::unique_ptr<WebView>> create_view(HWND parent, const WebViewOptions& options);

 private:
  WebViewEnvironment(HMODULE loader, IUnknown* environment) : loader_(loader), environment_(environment) {}
  HMODULE loader_;
  IUnknown* environment_;
};

// The loader beside the running executable.
std::filesystem::path web_view_loader_path();
// The user-data folder both web views share: the temporary folder's vorlink_tolvy_wv2.
std::filesystem::path web_view_data_folder();

// "0x80070002 <the system's text>": an HRESULT as the error boxes show it.
std::string describe_hresult(HRESULT result);

}  // namespace app
