#include "tray/command.h"

#include <array>

namespace tray {

const char* command_name(const TrayCommand& command) {
  static constexpr std::array<const char*, 24> kNames = {
      "ShowWindow",       "PanelReady",         "ToggleBench",        "ToggleBuild",
      "SetHudScale",      "ToggleAutoPanel",    "ToggleChatHotkey",   "SetAutoBenchSwap",
      "AddBenchWish",     "RemoveBenchWish",    "SendTeamChat",       "TabHeld",
      "ToggleHudPin",     "AddPickedAugment",   "RemovePickedAugment", "ClearPickedAugments",
      "ToggleCalibrate",  "SetTheme",           "SetBand",            "UpdateData",
      "CheckAppUpdate",   "InstallAppUpdate",   "OpenLog",            "Quit"};
  return kNames[command.tag()];
}

}  // namespace tray
