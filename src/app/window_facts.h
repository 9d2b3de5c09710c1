#pragma once
// Fixed facts about the program's windows, pages and single-instance guard.

#include <cstdint>
#include <string>

namespace app {

inline constexpr uint16_t kWebPanelPort = 17320;
inline constexpr const char* kProductName = "沃林托维助手";
inline constexpr const char* kMainWindowTitle = "沃林托维助手";
inline constexpr const char* kHudWindowTitle = "沃林局内指南";
inline constexpr int kMainWindowWidth = 1260;
inline constexpr int kMainWindowHeight = 800;
inline constexpr int kMainWindowMinWidth = 900;
inline constexpr int kMainWindowMinHeight = 600;
inline constexpr int kHudWindowWidth = 492;
inline constexpr int kHudWindowHeight = 660;
inline constexpr const char* kWebViewDataFolder = "vorlink_tolvy_wv2";
inline constexpr const char* kSingleInstanceName = "Global\\VorlinkTolvyHelper_SingleInstance_v1";
inline constexpr const char* kWebViewRuntimeDownloadUrl =
    "https://developer.microsoft.com/microsoft-edge/webview2/";
inline constexpr const char* kMissingWebViewCaption = "沃林托维助手 - 缺少 WebView2 组件";

inline std::string panel_url(const char* path) {
  return "http://127.0.0.1:" + std::to_string(kWebPanelPort) + path;
}
inline std::string main_page_url() { return panel_url("/"); }
inline std::string hud_page_url() { return panel_url("/hud"); }
inline std::string show_request_url() { return panel_url("/api/action?cmd=show_window"); }

// The box shown when the main web view can't be built.
inline std::string missing_web_view_text(const std::string& error) {
  return "初始化界面组件失败（" + error + "）。\n\n请先安装微软官方 Microsoft Edge WebView2 Runtime 后重试：\n" +
         kWebViewRuntimeDownloadUrl;
}

}  // namespace app
