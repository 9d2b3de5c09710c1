#include <array>
#include <optional>
#include <string>

#include "base/unicode.h"
#include "web_panel/handlers.h"
#include "web_panel/reply.h"
#include "web_panel/request.h"
#include "web_panel/server.h"

namespace web_panel {

namespace {

using Command = tray::TrayCommand;

constexpr std::string_view kOk = R"({"ok":true})";

std::optional<Command> action_command(std::string_view name) {
  struct Entry {
    std::string_view name;
    Command (*make)();
  };
  static const std::array<Entry, 21> kActions = {{
      {"show_window", [] { return Command{Command::ShowWindow{}}; }},
      {"ready_show", [] { return Command{Command::PanelReady{}}; }},
      {"toggle_bench", [] { return Command{Command::ToggleBench{}}; }},
      {"toggle_build", [] { return Command{Command::ToggleBuild{}}; }},
      {"hud_scale_sm", [] { return Command{Command::SetHudScale{0.85f}}; }},
      {"hud_scale_md", [] { return Command{Command::SetHudScale{1.0f}}; }},
      {"hud_scale_lg", [] { return Command{Command::SetHudScale{1.15f}}; }},
      {"toggle_auto_panel", [] { return Command{Command::ToggleAutoPanel{}}; }},
      {"toggle_chat_hotkey", [] { return Command{Command::ToggleChatHotkey{}}; }},
      {"enable_bench_swap", [] { return Command{Command::SetAutoBenchSwap{true}}; }},
      {"disable_bench_swap", [] { return Command{Command::SetAutoBenchSwap{false}}; }},
      {"toggle_calibrate", [] { return Command{Command::ToggleCalibrate{}}; }},
      {"theme_dark", [] { return Command{Command::SetTheme{true}}; }},
      {"theme_light", [] { return Command{Command::SetTheme{false}}; }},
      {"band_normal", [] { return Command{Command::SetBand{"normal"}}; }},
      {"band_casual", [] { return Command{Command::SetBand{"casual"}}; }},
      {"band_mid", [] { return Command{Command::SetBand{"mid"}}; }},
      {"band_high", [] { return Command{Command::SetBand{"high"}}; }},
      {"update_data", [] { return Command{Command::UpdateData{}}; }},
      {"check_app_update", [] { return Command{Command::CheckAppUpdate{}}; }},
      {"install_app_update", [] { return Command{Command::InstallAppUpdate{}}; }},
  }};
  for (const auto& entry : kActions) {
    if (entry.name == name) return entry.make();
  }
  return std::nullopt;
}

void send(const ConnContext& ctx, Command command) {
  // A worker that has gone drops the command; the page gets the same answer.
  ctx.commands.send(std::move(command));
}

}  // namespace

void serve_action(platform::Socket& conn, const ConnContext& ctx, std::string_view params) {
  const std::string_view name = first_value(params);
  if (name == "refresh_match") {
    ctx.cells.refresh_requested->with_lock([](bool& requested) { requested = true; });
  } else if (auto command = action_command(name)) {
    send(ctx, std::move(*command));
  }
  write_response(conn, "200 OK", kJson, kOk);
}

void serve_bench_wish(platform::Socket& conn, const ConnContext& ctx, std::string_view params) {
  const std::string_view op = named_value(params, "op").value_or("");
  const int32_t id = parse_i32_or_zero(named_value(params, "id").value_or(""));
  if (id >= 1 && op == "add") send(ctx, Command{Command::AddBenchWish{id}});
  if (id >= 1 && op == "remove") send(ctx, Command{Command::RemoveBenchWish{id}});
  write_response(conn, "200 OK", kJson, kOk);
}

void serve_picked_augment(platform::Socket& conn, const ConnContext& ctx, std::string_view params) {
  const std::string_view op = named_value(params, "op").value_or("");
  // Control characters would forge lines in the log and the diagnostics.
  std::string decoded = percent_decode(named_value(params, "name").value_or(""));
  std::erase_if(decoded, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
  std::string name(base::trim_white_space(decoded));
  if (op == "clear") {
    send(ctx, Command{Command::ClearPickedAugments{}});
  } else if (op == "add" && !name.empty()) {
    send(ctx, Command{Command::AddPickedAugment{std::move(name)}});
  } else if (op == "remove" && !name.empty()) {
    send(ctx, Command{Command::RemovePickedAugment{std::move(name)}});
  }
  write_response(conn, "200 OK", kJson, kOk);
}

}  // namespace web_panel
