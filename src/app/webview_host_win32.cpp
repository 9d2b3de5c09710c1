#include "app/webview_host_win32.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <system_error>
#include <utility>

#include "app/webview2_win32.h"
#include "app/window_facts.h"
#include "platform/paths.h"
#include "platform/wide_text_win32.h"

namespace app {

namespace {

using namespace webview2;

// A COM object implementing one single-method handler interface with a function.
template <class Interface, const IID& kIid, class... Args>
class Handler final : public Interface {
 public:
  explicit Handler(std::function<void(HRESULT, Args...)> body) : body_(std::move(body)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kIid)) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, Args... args) override {
    if (body_) body_(error, args...);
    return S_OK;
  }

 private:
  std::atomic<ULONG> references_{1};
  std::function<void(HRESULT, Args...)> body_;
};

using EnvironmentHandler =
    Handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, kIidEnvironmentCompletedHandler,
            ICoreWebView2Environment*>;
using ControllerHandler = Handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                  kIidControllerCompletedHandler, ICoreWebView2Controller*>;
using ScriptHandler =
    Handler<ICoreWebView2ExecuteScriptCompletedHandler, kIidExecuteScriptCompletedHandler, LPCWSTR>;

// What an asynchronous creation hands back; shared with its handler, which the
// runtime may keep after the wait.
template <class Object>
struct Outcome {
  bool done = false;
  HRESULT result = E_FAIL;
  Object* object = nullptr;
  ~Outcome() {
    if (object) object->Release();
  }
};

// Runs this thread's messages until `done` holds. False when the thread was
// told to quit meanwhile (the quit is passed on).
bool pump_until(const std::function<bool()>& done) {
  MSG message{};
  while (!done()) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return false;
    }
    if (got < 0) return false;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return true;
}

template <class Object>
void record(const std::shared_ptr<Outcome<Object>>& outcome, HRESULT result, Object* object) {
  if (outcome->done) return;
  outcome->done = true;
  outcome->result = result;
  if (object) {
    object->AddRef();
    outcome->object = object;
  }
}

}  // namespace

std::string describe_hresult(HRESULT result) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  const std::wstring text = platform::system_message(static_cast<DWORD>(result));
  return text.empty() ? std::string(code) : std::string(code) + " " + platform::narrow(text);
}

std::filesystem::path web_view_loader_path() {
  const auto exe = platform::executable_path();
  // Only the executable's own folder: a loader found on the search path could be anyone's.
  const std::filesystem::path folder = exe ? exe->parent_path() : std::filesystem::path(".");
  return folder / kLoaderFileName;
}

std::filesystem::path web_view_data_folder() {
  std::error_code error;
  std::filesystem::path temp = std::filesystem::temp_directory_path(error);
  if (error) temp = ".";
  return temp / kWebViewDataFolder;
}

base::Result<std::unique_ptr<WebViewEnvironment>> WebViewEnvironment::create(
    const std::filesystem::path& loader_path, const std::filesystem::path& user_data_folder) {
  HMODULE loader = LoadLibraryExW(loader_path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!loader) {
    return base::err("加载 WebView2Loader.dll 失败: " + platform::system_error_text(GetLastError()));
  }
  auto create_environment = reinterpret_cast<CreateEnvironmentWithOptions>(
      reinterpret_cast<void*>(GetProcAddress(loader, kCreateEnvironmentExport)));
  if (!create_environment) {
    FreeLibrary(loader);
    return base::err(std::string("WebView2Loader.dll 缺少 ") + kCreateEnvironmentExport);
  }

  auto outcome = std::make_shared<Outcome<ICoreWebView2Environment>>();
  auto* handler = new EnvironmentHandler(
      [outcome](HRESULT result, ICoreWebView2Environment* environment) { record(outcome, result, environment); });
  const HRESULT started = create_environment(nullptr, user_data_folder.c_str(), nullptr, handler);
  handler->Release();
  // A refused start may or may not have called the handler; its own code decides.
  if (FAILED(started)) return base::err("创建 WebView2 运行环境失败: " + describe_hresult(started));
  if (!pump_until([&] { return outcome->done; })) return base::err("创建 WebView2 运行环境失败: 程序正在退出");
  if (FAILED(outcome->result)) return base::err("创建 WebView2 运行环境失败: " + describe_hresult(outcome->result));
  if (!outcome->object) return base::err("创建 WebView2 运行环境失败: 未返回运行环境");
  IUnknown* environment = std::exchange(outcome->object, nullptr);
  return std::unique_ptr<WebViewEnvironment>(new WebViewEnvironment(loader, environment));
}

WebViewEnvironment::~WebViewEnvironment() {
  if (environment_) environment_->Release();
  // The loader stays: the runtime's objects may still call into it.
}

base::Result<std::unique_ptr<WebView>> WebViewEnvironment::create_view(HWND parent, const WebViewOptions& options) {
  auto* environment = static_cast<ICoreWebView2Environment*>(environment_);
  auto outcome = std::make_shared<Outcome<ICoreWebView2Controller>>();
  auto* handler = new ControllerHandler(
      [outcome](HRESULT result, ICoreWebView2Controller* controller) { record(outcome, result, controller); });
  const HRESULT started = environment->CreateCoreWebView2Controller(parent, handler);
  handler->Release();
  if (FAILED(started)) return base::err("创建 WebView2 控件失败: " + describe_hresult(started));
  if (!pump_until([&] { return outcome->done; })) return base::err("创建 WebView2 控件失败: 程序正在退出");
  if (FAILED(outcome->result)) return base::err("创建 WebView2 控件失败: " + describe_hresult(outcome->result));
  if (!outcome->object) return base::err("创建 WebView2 控件失败: 未返回控件");
  ICoreWebView2Controller* controller = outcome->object;

  ICoreWebView2* view = nullptr;
  const HRESULT got_view = controller->get_CoreWebView2(&view);
  if (FAILED(got_view) || !view) {
    return base::err("创建 WebView2 控件失败: " + describe_hresult(FAILED(got_view) ? got_view : E_POINTER));
  }
  outcome->object = nullptr;  // owned by the WebView from here on
  auto web_view = std::make_unique<WebView>(controller, view);

  ICoreWebView2Controller2* controller2 = nullptr;
  if (SUCCEEDED(controller->QueryInterface(kIidController2, reinterpret_cast<void**>(&controller2))) &&
      controller2) {
    controller2->put_DefaultBackgroundColor(
        Color{options.background[3], options.background[0], options.background[1], options.background[2]});
    controller2->Release();
  }
  ICoreWebView2Settings* settings = nullptr;
  if (SUCCEEDED(view->get_Settings(&settings)) && settings) {
    settings->put_AreDevToolsEnabled(options.dev_tools ? TRUE : FALSE);
    settings->Release();
  }
  RECT client{};
  GetClientRect(parent, &client);
  web_view->set_bounds(client);
  const HRESULT navigated = view->Navigate(platform::widen(options.url).c_str());
  if (FAILED(navigated)) return base::err("打开页面失败: " + describe_hresult(navigated));
  return web_view;
}

WebView::WebView(ICoreWebView2Controller* controller, ICoreWebView2* view) : controller_(controller), view_(view) {}

WebView::~WebView() {
  if (view_) view_->Release();
  if (controller_) {
    controller_->Close();
    controller_->Release();
  }
}

void WebView::set_bounds(const RECT& bounds) { controller_->put_Bounds(bounds); }

void WebView::set_visible(bool visible) { controller_->put_IsVisible(visible ? TRUE : FALSE); }

void WebView::run_script(const std::string& script) {
  auto* handler = new ScriptHandler(nullptr);
  view_->ExecuteScript(platform::widen(script).c_str(), handler);
  handler->Release();
}

void WebView::focus() { controller_->MoveFocus(kMoveFocusProgrammatic); }

}  // namespace app
