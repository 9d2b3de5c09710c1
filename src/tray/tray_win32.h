#pragma once
// The Windows icon's pieces that can be looked at on their own: the hidden
// window's names, the records handed to Shell_NotifyIconW and the menu built
// from the shared model.

#include <windows.h>
#include <shellapi.h>

#include <string_view>

#include "tray/tray.h"

namespace tray {

inline constexpr const wchar_t* kTrayWindowClass = L"VorlinkTolvyTrayClass";
inline constexpr const wchar_t* kTrayWindowTitle = L"VorlinkTolvyTray";
// The message the shell sends about the icon; its second argument carries the
// mouse message in its low word.
inline constexpr UINT kTrayCallbackMessage = WM_USER + 100;
inline constexpr UINT kTrayIconId = 1;
// How long closing the icon waits for the tray thread to remove it.
inline constexpr DWORD kTrayCloseLimitMs = 3000;

// NIM_ADD: the icon, its tip and the start balloon.
NOTIFYICONDATAW icon_added_record(HWND window, HICON icon);
// NIM_MODIFY: one balloon.
NOTIFYICONDATAW balloon_record(HWND window, std::string_view title, std::string_view text);
// NIM_DELETE.
NOTIFYICONDATAW icon_removed_record(HWND window);

// The context menu for `view`: one item per row of context_menu_items, with
// its id, text, check mark and greying; null when no menu could be made.
HMENU build_context_menu(const TrayViewState& view);

}  // namespace tray
