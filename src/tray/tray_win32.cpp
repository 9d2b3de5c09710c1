// The Windows icon: a top-level window that is never shown, on a thread of
// its own, owns a Shell_NotifyIconW icon. A left click on the icon shows the
// main window; a right click opens the context menu built from the shared
// model, and the chosen item's command goes to the worker.

#include "tray/tray_win32.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/thread.h"
#include "platform/program_icon_win32.h"
#include "platform/wide_text_win32.h"
#include "tray/hotkeys.h"
#include "tray/menu.h"
#include "tray/tray_platform.h"

namespace tray {

namespace {

static_assert(sizeof(NOTIFYICONDATAW) == 976, "the shell is handed the full notify-icon record");

// Copies `text` cut to the field's size less one unit; the last unit stays zero.
template <size_t N>
void put_field(WCHAR (&field)[N], std::string_view text) {
  const std::u16string units = utf16_cut(text, N - 1);
  std::memset(field, 0, sizeof field);
  std::memcpy(field, units.data(), units.size() * sizeof(char16_t));
}

NOTIFYICONDATAW empty_record(HWND window) {
  NOTIFYICONDATAW record;
  std::memset(&record, 0, sizeof record);
  record.cbSize = sizeof record;
  record.hWnd = window;
  record.uID = kTrayIconId;
  return record;
}

std::string last_error_text() { return platform::system_error_text(GetLastError()); }

// Set by the tray thread once its icon is gone and its loop has ended.
class TrayThreadEnd {
 public:
  TrayThreadEnd() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~TrayThreadEnd() {
    if (event_) CloseHandle(event_);
  }
  TrayThreadEnd(const TrayThreadEnd&) = delete;
  TrayThreadEnd& operator=(const TrayThreadEnd&) = delete;
  void mark() const {
    if (event_) SetEvent(event_);
  }
  void wait(DWORD limit_ms) const {
    if (event_) (void)WaitForSingleObject(event_, limit_ms);
  }

 private:
  HANDLE event_;
};

// The worker's handle of the running icon.
class Win32TrayIcon final : public TrayIcon {
 public:
  Win32TrayIcon(HWND window, std::shared_ptr<const TrayThreadEnd> end) : window_(window), end_(std::move(end)) {}

  // Any thread: a call on the icon, which the shell accepts from any thread.
  void show_balloon(const std::string& title, const std::string& text) override {
    if (closed_) return;
    NOTIFYICONDATAW record = balloon_record(window_, title, text);
    (void)Shell_NotifyIconW(NIM_MODIFY, &record);
  }

  // The menu is built from the shared state each time it opens.
  void view_changed() override {}

  // Returns once the icon has left the notification area (or after
  // kTrayCloseLimitMs), so that a process ending right after leaves no dead
  // icon behind.
  void close() override {
    if (closed_.exchange(true)) return;
    if (!PostMessageW(window_, WM_CLOSE, 0, 0)) return;
    // The tray's own thread cannot wait for itself.
    if (GetWindowThreadProcessId(window_, nullptr) == GetCurrentThreadId()) return;
    end_->wait(kTrayCloseLimitMs);
  }

 private:
  HWND window_;
  std::shared_ptr<const TrayThreadEnd> end_;
  std::atomic<bool> closed_{false};
};

std::optional<TrayViewState> current_view() {
  std::optional<TrayViewState> view;
  tray_shared()->with([&](TrayShared& shared) { view = shared.view; });
  return view;
}

void show_context_menu(HWND window) {
  // The menu works on a copy: the lock is never held while it is open.
  const std::optional<TrayViewState> view = current_view();
  if (!view) return;  // a poisoned lock shows no menu
  HMENU menu = build_context_menu(*view);
  if (!menu) return;
  POINT at{0, 0};
  if (!GetCursorPos(&at)) at = POINT{0, 0};
  // Without this the menu would not close when the user clicks elsewhere.
  SetForegroundWindow(window);
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_BOTTOMALIGN, at.x, at.y, 0, window, nullptr));
  // Makes the shell switch back to this window's task, so that the next menu
  // opens and closes normally.
  (void)PostMessageW(window, WM_NULL, 0, 0);
  DestroyMenu(menu);
  menu_item_chosen(chosen);
}

LRESULT CALLBACK tray_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  try {
    switch (message) {
      case WM_DESTROY: {
        // While the window still exists: the shell finds the icon by it.
        NOTIFYICONDATAW removed = icon_removed_record(window);
        (void)Shell_NotifyIconW(NIM_DELETE, &removed);
        PostQuitMessage(0);
        return 0;
      }
      case kTrayCallbackMessage:
        switch (LOWORD(lparam)) {
          case WM_LBUTTONUP:
            send_to_worker(TrayCommand::ShowWindow{});
            return 0;
          case WM_RBUTTONUP:
            show_context_menu(window);
            return 0;
          default:
            return 0;
        }
      default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
  } catch (...) {
    // Nothing may unwind through the system's dispatch.
    base::report_failure(base::describe_current_exception());
    return 0;
  }
}

void run_tray_thread(base::Sender<TrayReply> reply) {
  auto end = std::make_shared<const TrayThreadEnd>();
  HINSTANCE module = GetModuleHandleW(nullptr);
  if (!module) {
    reply.send(base::err("GetModuleHandleW 失败: " + last_error_text()));
    return;
  }
  WNDCLASSW window_class{};
  window_class.style = 0;
  window_class.lpfnWndProc = &tray_window_procedure;
  window_class.hInstance = module;
  window_class.lpszClassName = kTrayWindowClass;
  (void)RegisterClassW(&window_class);  // already registered by an earlier tray: fine
  HWND window = CreateWindowExW(0, kTrayWindowClass, kTrayWindowTitle, 0, 0, 0, 0, 0, nullptr, nullptr, module,
                                nullptr);
  if (!window) {
    reply.send(base::err("创建托盘隐藏窗口失败: " + last_error_text()));
    return;
  }

  // Adding the icon shows the start balloon too.
  NOTIFYICONDATAW added = icon_added_record(window, platform::load_tray_icon(module));
  std::optional<std::string> notice;
  if (!Shell_NotifyIconW(NIM_ADD, &added)) notice = "通知区域没有接受托盘图标，不显示托盘图标";

  if (auto poller = start_hotkey_poller(); !poller.ok()) {
    notice = notice ? *notice + "；" + poller.error() : poller.error();
  }
  reply.send(TrayStarted{std::make_shared<Win32TrayIcon>(window, end), std::move(notice)});
  reply = {};  // the hand-shake is over

  MSG message{};
  // -1 (an error) ends the loop as well as the quit message does.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // A loop ended by an error leaves the window: destroying it removes the icon.
  if (IsWindow(window)) DestroyWindow(window);
  end->mark();
}

}  // namespace

NOTIFYICONDATAW icon_added_record(HWND window, HICON icon) {
  NOTIFYICONDATAW record = empty_record(window);
  record.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_INFO;
  record.uCallbackMessage = kTrayCallbackMessage;
  record.hIcon = icon;
  put_field(record.szTip, kTrayTip);
  put_field(record.szInfo, kStartBalloonText);
  record.uTimeout = 0;
  put_field(record.szInfoTitle, kStartBalloonTitle);
  record.dwInfoFlags = NIIF_INFO;
  return record;
}

NOTIFYICONDATAW balloon_record(HWND window, std::string_view title, std::string_view text) {
  NOTIFYICONDATAW record = empty_record(window);
  record.uFlags = NIF_INFO;
  put_field(record.szInfo, text);
  record.uTimeout = 0;
  put_field(record.szInfoTitle, title);
  record.dwInfoFlags = NIIF_INFO;
  return record;
}

NOTIFYICONDATAW icon_removed_record(HWND window) { return empty_record(window); }

HMENU build_context_menu(const TrayViewState& view) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  for (const MenuItem& item : context_menu_items(view)) {
    if (item.separator) {
      (void)AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    UINT flags = MF_STRING;
    if (item.checked) flags |= MF_CHECKED;
    if (item.greyed) flags |= MF_GRAYED;
    const std::wstring text = platform::widen(item.text);
    (void)AppendMenuW(menu, flags, item.id, text.c_str());  // a row that cannot be added is left out
  }
  return menu;
}

bool start_platform_tray(base::Sender<TrayReply> reply) {
  auto shared_reply = std::make_shared<base::Sender<TrayReply>>(std::move(reply));
  // A thread that cannot be started drops the reply unanswered: spawn reports
  // that as the tray thread's end.
  return base::spawn_detached("tray", [shared_reply] { run_tray_thread(std::move(*shared_reply)); });
}

}  // namespace tray
