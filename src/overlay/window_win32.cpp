#include "overlay/window_win32.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "overlay/gdi_renderer_win32.h"
#include "overlay/overlay_window.h"
#include "overlay/paint.h"
#include "platform/screen_metrics.h"
#include "platform/wide_text_win32.h"

namespace overlay {

namespace {

// Every call is one Win32 call on the window; none of their failures matter
// to the caller (after close they all fail, which is what should happen).
class Win32Window final : public OverlayWindow {
 public:
  explicit Win32Window(HWND hwnd) : hwnd_(hwnd) {}
  void show_no_activate() override { ShowWindow(hwnd_, SW_SHOWNOACTIVATE); }
  void invalidate() override { InvalidateRect(hwnd_, nullptr, TRUE); }
  void hide() override { ShowWindow(hwnd_, SW_HIDE); }
  void close() override { PostMessageW(hwnd_, WM_CLOSE, 0, 0); }

 private:
  HWND hwnd_;
};

// The state a window paints, kept in its user data by the overlay thread,
// which outlives the window.
SharedOverlayState* painted_state(HWND hwnd) {
  return reinterpret_cast<SharedOverlayState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

Size primary_screen() {
  const platform::ScreenSize screen = platform::primary_screen_size();
  return Size{screen.width, screen.height};
}

void paint_window(HWND hwnd) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(hwnd, &ps);
  if (!dc) return;
  if (HBRUSH key = CreateSolidBrush(kWindowKeyColor)) {
    ::FillRect(dc, &ps.rcPaint, key);
    DeleteObject(key);
  }
  SharedOverlayState* state = painted_state(hwnd);
  std::optional<OverlayState> copy = state ? state->snapshot() : std::nullopt;
  if (copy && copy->visible) render(dc, paint(*copy, primary_screen()));
  EndPaint(hwnd, &ps);
}

void register_class(HINSTANCE module) {
  WNDCLASSW window_class{};
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = &wnd_proc;
  window_class.hInstance = module;
  window_class.lpszClassName = kWindowClass;
  RegisterClassW(&window_class);  // fails harmlessly when an earlier overlay registered it
}

std::string last_error_text() { return platform::system_error_text(GetLastError()); }

void run_message_loop() {
  MSG message{};
  // GetMessageW gives -1 on an error: that ends the loop too, rather than spinning on it.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace

LRESULT CALLBACK wnd_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_PAINT:
      paint_window(hwnd);
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wparam, lparam);
  }
}

void run_overlay_window(std::shared_ptr<SharedOverlayState> state, base::Sender<WindowReady> ready) {
  HINSTANCE module = GetModuleHandleW(nullptr);
  if (!module) {
    ready.send(base::err("GetModuleHandleW 失败: " + last_error_text()));
    return;
  }
  register_class(module);
  const Size screen = primary_screen();
  HWND hwnd = CreateWindowExW(kWindowExStyles, kWindowClass, kWindowTitle, WS_POPUP, 0, 0, screen.width,
                              screen.height, nullptr, nullptr, module, nullptr);
  if (!hwnd) {
    ready.send(base::err("CreateWindowExW 失败: " + last_error_text()));
    return;
  }
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state.get()));
  SetLayeredWindowAttributes(hwnd, kWindowKeyColor, 0, LWA_COLORKEY);
  ShowWindow(hwnd, SW_HIDE);
  ready.send(std::shared_ptr<OverlayWindow>(std::make_shared<Win32Window>(hwnd)));
  ready = {};  // the hand-shake is over
  run_message_loop();
}

}  // namespace overlay
