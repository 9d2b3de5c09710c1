#pragma once
// The one message type through which the tray menu, the hotkey poller and the
// web panel reach the backend worker. The index of the alternative in the
// variant is the command's tag (0 to 23); each carries at most one payload.

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/channel.h"

namespace tray {

struct TrayCommand {
  struct ShowWindow {};
  struct PanelReady {};
  struct ToggleBench {};
  struct ToggleBuild {};
  struct SetHudScale { float scale = 1.0f; };
  struct ToggleAutoPanel {};
  struct ToggleChatHotkey {};
  struct SetAutoBenchSwap { bool on = false; };
  struct AddBenchWish { int32_t champion_id = 0; };
  struct RemoveBenchWish { int32_t champion_id = 0; };
  struct SendTeamChat { bool own_team = false; };
  struct TabHeld { bool held = false; };
  struct ToggleHudPin {};
  struct AddPickedAugment { std::string name; };
  struct RemovePickedAugment { std::string name; };
  struct ClearPickedAugments {};
  struct ToggleCalibrate {};
  struct SetTheme { bool dark = false; };
  struct SetBand { std::string band; };
  struct UpdateData {};
  struct CheckAppUpdate {};
  struct InstallAppUpdate {};
  struct OpenLog {};
  struct Quit {};

  using Value = std::variant<ShowWindow, PanelReady, ToggleBench, ToggleBuild, SetHudScale, ToggleAutoPanel,
                             ToggleChatHotkey, SetAutoBenchSwap, AddBenchWish, RemoveBenchWish, SendTeamChat,
                             TabHeld, ToggleHudPin, AddPickedAugment, RemovePickedAugment, ClearPickedAugments,
                             ToggleCalibrate, SetTheme, SetBand, UpdateData, CheckAppUpdate, InstallAppUpdate,
                             OpenLog, Quit>;

  Value value;

  template <class Alternative,
            class = std::enable_if_t<!std::is_same_v<std::decay_t<Alternative>, TrayCommand>>>
  TrayCommand(Alternative&& alternative) : value(std::forward<Alternative>(alternative)) {}

  uint8_t tag() const { return static_cast<uint8_t>(value.index()); }

  template <class Alternative>
  bool is() const {
    return std::holds_alternative<Alternative>(value);
  }
  template <class Alternative>
  const Alternative* get_if() const {
    return std::get_if<Alternative>(&value);
  }
};

static_assert(std::variant_size_v<TrayCommand::Value> == 24);

// Name of the command's variant ("ShowWindow", ...), for logs and test messages.
const char* command_name(const TrayCommand& command);

// The worker's unbounded command channel: sending never blocks; a send after
// the worker has gone fails and the command is dropped.
using CommandSender = base::Sender<TrayCommand>;
using CommandReceiver = base::Receiver<TrayCommand>;

inline std::pair<CommandSender, CommandReceiver> command_channel() { return base::channel<TrayCommand>(); }

}  // namespace tray
