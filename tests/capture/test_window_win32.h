#pragma once
// A borderless Win32 window for tests under Wine: placed exactly, optionally
// titled, painted from a BGRX image through GDI, and recording the characters
// typed into it while it is in front. Its messages are handled on the thread
// that made it, while that thread calls pump().

#include <windows.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "capture/capture.h"
#include "platform/wide_text_win32.h"

namespace test_win32 {

class TestWindow {
 public:
  TestWindow(int x, int y, int width, int height, const std::string& title = "") {
    window_ = CreateWindowExW(WS_EX_TOPMOST, window_class(), platform::widen(title).c_str(),
                              WS_POPUP, x, y, width, height, nullptr, nullptr,
                              GetModuleHandleW(nullptr), this);
    if (window_ == nullptr) throw std::runtime_error("CreateWindowExW failed");
    // Not activated: under Wine, hiding the active window waits two seconds
    // for the X focus to move.
    ShowWindow(window_, SW_SHOWNOACTIVATE);
    pump();
  }

  ~TestWindow() {
    DestroyWindow(window_);
    pump();
  }

  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  HWND handle() const { return window_; }

  // Paints a BGRX image of the window's size at its top-left corner.
  void paint(const capture::CapturedImage& image) {
    image_ = image;
    InvalidateRect(window_, nullptr, FALSE);
    UpdateWindow(window_);
    pump();
  }

  void bring_to_front() {
    SetForegroundWindow(window_);
    SetFocus(window_);
    pump();
  }

  // The text typed between presses of Enter, one entry per Enter.
  const std::vector<std::string>& lines() const { return lines_; }
  // Typed after the last Enter.
  std::string pending() const { return platform::narrow(current_); }

  // Handles every message waiting for the calling thread.
  static void pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }

  // Pumps messages until `done` or a few seconds have passed; returns `done`.
  static bool pump_until(const std::function<bool()>& done,
                         std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

 private:
  static const wchar_t* window_class() {
    static const wchar_t* name = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = procedure;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
      wc.lpszClassName = L"VorlinkTestWindow";
      RegisterClassW(&wc);
      return wc.lpszClassName;
    }();
    return name;
  }

  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<TestWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr) {
      switch (message) {
        case WM_PAINT:
          self->on_paint();
          return 0;
        case WM_CHAR:
          self->on_char(static_cast<wchar_t>(wparam));
          return 0;
        default:
          break;
      }
    }
    return DefWindowProcW(window, message, wparam, lparam);
  }

  void on_paint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window_, &paint);
    if (!image_.data.empty()) {
      BITMAPINFO info{};
      info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
      info.bmiHeader.biWidth = image_.width;
      info.bmiHeader.biHeight = -image_.height;
      info.bmiHeader.biPlanes = 1;
      info.bmiHeader.biBitCount = 32;
      info.bmiHeader.biCompression = BI_RGB;
      SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(image_.width), static_cast<DWORD>(image_.height), 0, 0,
                        0, static_cast<UINT>(image_.height), image_.data.data(), &info, DIB_RGB_COLORS);
    }
    EndPaint(window_, &paint);
  }

  void on_char(wchar_t unit) {
    if (unit == L'\r') {
      lines_.push_back(platform::narrow(current_));
      current_.clear();
    } else {
      current_.push_back(unit);
    }
  }

  HWND window_ = nullptr;
  capture::CapturedImage image_;
  std::wstring current_;
  std::vector<std::string> lines_;
};

inline int screen_width() { return GetSystemMetrics(SM_CXSCREEN); }

}  // namespace test_win32
