// Win32 windows with WebView2 web views for the UI thread.

#include <objbase.h>
#include <windows.h>

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "app/ui_handler.h"
#include "app/ui_toolkit.h"
#include "app/webview_host_win32.h"
#include "app/windows_win32.h"
#include "platform/dialog.h"
#include "platform/screen_metrics.h"
#include "platform/wide_text_win32.h"

namespace app {

namespace {

constexpr const wchar_t* kEventWindowClass = L"VorlinkTolvyUiEvents";
constexpr UINT kDrainMessage = WM_APP + 1;

// Call it straight after the failing call, before another API call can replace the thread's last
// error.
std::string last_error(const char* call) { return std::string(call) + " 失败: " + platform::system_error_text(GetLastError()); }

// The UI loop's queue: events wait here in order; one posted message to a
// message-only window makes the UI thread take them all.
class Win32EventQueue final : public UiEventSink {
 public:
  explicit Win32EventQueue(HWND target) : target_(target) {}

  bool post(const UiEvent& event) override {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    queue_.push_back(event);
    // While scheduled_ is set a drain message is already on its way, so three quick posts cost one
    // message.
    if (!scheduled_) {
      if (!PostMessageW(target_, kDrainMessage, 0, 0)) {
        // Still under the lock, so the last element is this event; taking it back makes false mean
        // not queued, and scheduled_ stays false so the next post tries again.
        queue_.pop_back();
        return false;
      }
      scheduled_ = true;
    }
    return true;
  }

  // Emptying the queue and clearing scheduled_ under one lock means an event posted later sends a
  // message of its own and isn't stranded.
  std::deque<UiEvent> take_all() {
    std::lock_guard lock(mutex_);
    std::deque<UiEvent> batch;
    batch.swap(queue_);
    scheduled_ = false;
    return batch;
  }

  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }

 private:
  HWND target_;
  std::mutex mutex_;
  std::deque<UiEvent> queue_;
  bool scheduled_ = false;
  bool closed_ = false;
};

// Serves start-up as the toolkit and ui_event_handler as its window layer, all on one thread; only
// queue_ is shared with others.
class Win32Ui final : public UiToolkit, public UiWindows {
 public:
  Win32Ui(HWND events, bool com_initialized)
      : events_window_(events), com_initialized_(com_initialized), queue_(std::make_shared<Win32EventQueue>(events)) {
    SetWindowLongPtrW(events_window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }

  ~Win32Ui() override {
    // Proxies may outlive this object, so the queue is closed first and the window's pointer
    // cleared before anything goes. The views go before their environment and windows, and COM,
    // which they rely on, goes last.
    queue_->close();
    SetWindowLongPtrW(events_window_, GWLP_USERDATA, 0);
    hud_view_.reset();
    main_view_.reset();
    environment_.reset();
    if (hud_) DestroyWindow(hud_);
    if (main_) DestroyWindow(main_);
    DestroyWindow(events_window_);
    if (com_initialized_) CoUninitialize();
  }

  UiProxy proxy() override { return UiProxy(queue_); }

  base::Result<void> create_main_window() override {
    main_ = app::create_main_window(&Win32Ui::main_hook, this);
    if (!main_) return base::err(last_error("CreateWindowExW"));
    return base::ok();
  }

  base::Result<void> create_main_web_view(const std::string& url) override {
    auto environment = WebViewEnvironment::create(web_view_loader_path(), web_view_data_folder());
    if (!environment.ok()) return base::err(environment.error());
    environment_ = std::move(environment.value());
    WebViewOptions options;
    options.url = url;
    options.background[0] = 245;
    options.background[1] = 247;
    options.background[2] = 250;
    options.background[3] = 255;
    options.dev_tools = true;
    auto view = environment_->create_view(main_, options);
    if (!view.ok()) return base::err(view.error());
    main_view_ = std::move(view.value());
    main_view_->set_visible(IsWindowVisible(main_) && !IsIconic(main_));
    return base::ok();
  }

  base::Result<void> create_hud(const std::string& url) override {
    if (!environment_) return base::err("没有网页视图运行时");
    HWND hud = create_hud_window(&Win32Ui::hud_hook, this);
    if (!hud) return base::err("创建悬浮窗失败");
    WebViewOptions options;
    options.url = url;
    for (uint8_t& channel : options.background) channel = 0;  // transparent
    auto view = environment_->create_view(hud, options);
    if (!view.ok()) {
      DestroyWindow(hud);
      return base::err(view.error());
    }
    // Both are set only once both exist, so has_hud never sees half a HUD and a failure leaves the
    // program without one.
    hud_ = hud;
    hud_view_ = std::move(view.value());
    hud_view_->set_visible(false);
    return base::ok();
  }

  void show_error_box(const std::string& caption, const std::string& text) override {
    platform::show_message_box(caption, text, platform::DialogKind::Error);
  }

  int run_event_loop() override {
    running_ = true;
    // A drain message dispatched before running_ was set took nothing and left scheduled_ true, so
    // later posts would send no message; this call empties the queue and clears the flag.
    drain();
    MSG message{};
    int code = 0;
    // Until the WM_QUIT of quit_loop (taken here, so none is left behind).
    for (;;) {
      // GetMessageW returns 0 for WM_QUIT, -1 on failure and a positive value otherwise, so it
      // can't be tested as a plain boolean.
      const BOOL got = GetMessageW(&message, nullptr, 0, 0);
      if (got == 0) {
        code = static_cast<int>(message.wParam);
        break;
      }
      if (got < 0) break;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    queue_->close();
    return code;
  }

  // UiWindows, called only from the event handler on this thread.
  void show_main() override {
    ShowWindow(main_, SW_SHOW);
    update_main_visibility();
  }
  bool main_minimized() override { return IsIconic(main_); }
  void restore_main() override {
    ShowWindow(main_, SW_RESTORE);
    update_main_visibility();
  }
  void focus_main() override { bring_to_front(main_); }
  void set_dark_title_bar(bool dark) override { app::set_dark_title_bar(main_, dark); }

  bool has_hud() override { return hud_ && hud_view_; }
  void hide_hud() override {
    ShowWindow(hud_, SW_HIDE);
    hud_view_->set_visible(false);
  }
  double hud_scale_factor() override { return window_scale_factor(hud_); }
  void screen_size(int32_t& width, int32_t& height) override {
    const platform::ScreenSize screen = platform::primary_screen_size();
    width = screen.width;
    height = screen.height;
  }
  void run_hud_script(const std::string& script) override { hud_view_->run_script(script); }
  void place_and_show_hud(const HudLayout& layout) override {
    app::place_and_show_hud(hud_, layout);
    // Bounds are relative to the window, so they start at 0,0 wherever the layout puts it: a 300
    // by 100 layout at x 50 gives {0, 0, 300, 100}.
    hud_view_->set_bounds(RECT{0, 0, layout.width, layout.height});
    hud_view_->set_visible(true);
  }
  void quit_loop() override {
    // Closing refuses further posts, quitting_ stops drain in the middle of a batch, and the
    // posted WM_QUIT ends the loop with code 0. Events queued behind Exit are dropped.
    queue_->close();
    quitting_ = true;
    PostQuitMessage(0);
  }

  static LRESULT CALLBACK events_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kDrainMessage) {
      if (auto* ui = reinterpret_cast<Win32Ui*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))) ui->drain();
      return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }

 private:
  // Events that come before the loop runs (while the windows are made, or
  // while an error box is up) wait for it.
  void drain() {
    if (!running_) return;
    // Repeats until a batch comes back empty, picking up events posted meanwhile; their own
    // message then finds nothing to do. Handlers run without the queue's lock, so posting from one
    // can't deadlock.
    while (!quitting_) {
      std::deque<UiEvent> batch = queue_->take_all();
      if (batch.empty()) return;
      for (const UiEvent& event : batch) {
        ui_event_handler(state_, event, *this);
        if (quitting_) return;
      }
    }
  }

  // A hidden or minimized window's page is a hidden document: it stops polling.
  void update_main_visibility() {
    // A minimized window still counts as visible to IsWindowVisible, hence the second test.
    if (main_view_) main_view_->set_visible(IsWindowVisible(main_) && !IsIconic(main_));
  }

  // Messages can arrive while the window is still being created, before main_ and main_view_ are
  // set, so the view is checked before use.
  static bool main_hook(void* context, HWND hwnd, UINT message, WPARAM wparam, LPARAM, LRESULT& result) {
    auto* ui = static_cast<Win32Ui*>(context);
    switch (message) {
      case WM_SIZE:
        // A minimized window's client area is empty, so the page keeps its last size instead of
        // being laid out at zero.
        if (ui->main_view_ && wparam != SIZE_MINIMIZED) {
          RECT client{};
          GetClientRect(hwnd, &client);
          ui->main_view_->set_bounds(client);
        }
        ui->update_main_visibility();
        return false;
      case WM_CLOSE:
        // Handled here because the default for WM_CLOSE destroys the window; the program runs on
        // until an Exit event.
        ShowWindow(hwnd, SW_HIDE);
        ui->update_main_visibility();
        result = 0;
        return true;
      case WM_SETFOCUS:
        if (ui->main_view_) ui->main_view_->focus();
        return false;
      default:
        return false;
    }
  }

  // The HUD's web view follows the layout (place_and_show_hud), nothing else sizes it.
  static bool hud_hook(void*, HWND, UINT, WPARAM, LPARAM, LRESULT&) { return false; }

  HWND events_window_;
  bool com_initialized_;
  // Shared with each proxy, so a late post still finds a live mutex and gets false.
  std::shared_ptr<Win32EventQueue> queue_;
  UiHandlerState state_;
  bool running_ = false;
  bool quitting_ = false;
  HWND main_ = nullptr;
  HWND hud_ = nullptr;
  std::unique_ptr<WebViewEnvironment> environment_;
  std::unique_ptr<WebView> main_view_;
  std::unique_ptr<WebView> hud_view_;
};

}  // namespace

base::Result<std::unique_ptr<UiToolkit>> UiToolkit::create() {
  // WebView2 lives in a single-threaded apartment on the UI thread.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // S_FALSE, COM already initialised on this thread, also counts as success and needs its own
  // CoUninitialize; a failed call must not be balanced by one.
  const bool com_initialized = SUCCEEDED(com);
  WNDCLASSEXW events_class{};
  events_class.cbSize = sizeof events_class;
  events_class.lpfnWndProc = &Win32Ui::events_proc;
  events_class.hInstance = GetModuleHandleW(nullptr);
  events_class.lpszClassName = kEventWindowClass;
  RegisterClassExW(&events_class);
  HWND events = CreateWindowExW(0, kEventWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  if (!events) {
    // Read before CoUninitialize, which may change the last error.
    std::string error = last_error("CreateWindowExW");
    if (com_initialized) CoUninitialize();
    return base::err(error);
  }
  return std::unique_ptr<UiToolkit>(std::make_unique<Win32Ui>(events, com_initialized));
}

}  // namespace app
