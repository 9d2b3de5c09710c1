// The real overlay window on the screen Wine draws on: what only the Win32
// form has (the shared behaviour is in window_test.cpp).

#include "overlay/game_screen_win32.h"

namespace overlay::screen_test {
namespace {

TEST_F(GameScreen, SpawnMakesAHiddenFullScreenClickThroughWindowOnItsOwnThread) {
  auto spawned = OverlayHandle::spawn();
  ASSERT_TRUE(spawned.ok()) << spawned.error();
  const auto windows = overlay_windows();
  ASSERT_EQ(windows.size(), 1u);
  const HWND hwnd = windows[0];

  EXPECT_FALSE(IsWindowVisible(hwnd));
  RECT rect{};
  ASSERT_TRUE(GetWindowRect(hwnd, &rect));
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.right, size.width);
  EXPECT_EQ(rect.bottom, size.height);
  // A popup has no frame or caption of its own, and the four edges checked above make it cover the
  // screen exactly from 0,0.
  EXPECT_NE(GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_POPUP, 0);
  struct Flag {
    LONG_PTR bit;
    const char* name;
  };
  const Flag flags[] = {{WS_EX_TOPMOST, "WS_EX_TOPMOST"},
                        {WS_EX_TRANSPARENT, "WS_EX_TRANSPARENT"},
                        {WS_EX_TOOLWINDOW, "WS_EX_TOOLWINDOW"},
                        {WS_EX_LAYERED, "WS_EX_LAYERED"},
                        {WS_EX_NOACTIVATE, "WS_EX_NOACTIVATE"}};
  // Layered together with transparent lets mouse input fall through to the window below;
  // no-activate keeps a click from making the overlay the foreground window.
  const LONG_PTR ex_style = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
  for (const auto& flag : flags) EXPECT_NE(ex_style & flag.bit, 0) << flag.name;
  // Each starting value differs from what a colour-keyed window reports, so an output left
  // unwritten cannot pass the checks on key and how.
  COLORREF key = 0;
  BYTE alpha = 1;
  DWORD how = 0;
  ASSERT_TRUE(GetLayeredWindowAttributes(hwnd, &key, &alpha, &how));
  EXPECT_EQ(key, RGB(255, 0, 255));
  EXPECT_NE(how & LWA_COLORKEY, 0u);
  // Windows delivers a window's messages to the thread that created it, so this test need not pump
  // any for the overlay.
  EXPECT_NE(GetWindowThreadProcessId(hwnd, nullptr), GetCurrentThreadId());

  spawned->close();
  EXPECT_TRUE(eventually([] { return overlay_windows().empty(); }));
}

// A class of the overlay's name whose windows refuse to be created.
LRESULT CALLBACK refusing_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // FALSE here makes CreateWindowExW return null, so no window of this class ever exists.
  if (message == WM_NCCREATE) return FALSE;
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

TEST(OverlayWindowStart, AFailedWindowCreationIsReportedWithItsText) {
  const HINSTANCE module = GetModuleHandleW(nullptr);
  // An earlier test in this process may have left the class registered, and RegisterClassW fails
  // on a duplicate name. The result is ignored because there may be nothing to remove.
  UnregisterClassW(kWindowClass, module);
  WNDCLASSW refusing{};
  refusing.lpfnWndProc = &refusing_proc;
  refusing.hInstance = module;
  refusing.lpszClassName = kWindowClass;
  ASSERT_NE(RegisterClassW(&refusing), 0);
  auto spawned = OverlayHandle::spawn();
  // Done before the assertions: a failing ASSERT returns at once and would leave the refusing
  // class to later tests.
  UnregisterClassW(kWindowClass, module);
  ASSERT_FALSE(spawned.ok());
  // rfind from position 0 can match only at the start, so this is a prefix check; the next one
  // requires some text after the prefix.
  EXPECT_EQ(spawned.error().rfind("CreateWindowExW 失败: ", 0), 0u) << spawned.error();
  EXPECT_GT(spawned.error().size(), std::string("CreateWindowExW 失败: ").size());
  EXPECT_TRUE(overlay_windows().empty());
}

}  // namespace
}  // namespace overlay::screen_test
