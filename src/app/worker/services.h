#pragma once
// What the backend worker reaches outside its own thread, each behind a small
// interface so tests step the worker one cycle at a time against fakes: the
// client API, the live game, the screen, the game window, the tray, the
// updater, the match fetcher, processes, new threads, the command channel and
// time. run_backend_worker wires the real ones (worker/real_services.cpp).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ui_event.h"
#include "app/worker/fetch_runs.h"
#include "base/clock.h"
#include "base/result.h"
#include "capture/capture.h"
#include "config/config.h"
#include "lcu/champ_select.h"
#include "live_client/live_client.h"
#include "ocr/ocr.h"
#include "overlay/overlay.h"
#include "platform/process.h"
#include "platform/screen_metrics.h"
#include "tray/command.h"
#include "tray/tray.h"
#include "updater/updater.h"

namespace lcu {
class LcuClient;
}
namespace matcher {
class AugmentDatabase;
}
namespace sgp {
class SgpFetcher;
}
namespace web_panel {
class WebPanelHandle;
struct AppStatusDto;
}

namespace app {

// What the tray menu shows.
using TrayViewState = tray::TrayViewState;

// What a release check found.
using UpdateCheckResult = updater::UpdateCheckResult;

// A downloaded installer, held open until its start (move-only).
using DownloadedInstaller = updater::DownloadedInstaller;

// The game client's local API as the worker itself uses it.
class ClientApi {
 public:
  virtual ~ClientApi() = default;
  virtual std::optional<std::string> detected_lockfile_path() const = 0;
  virtual std::optional<lcu::ChampSelectResult> poll_champ_select() const = 0;
  virtual std::vector<int32_t> get_pickable_champion_ids() const = 0;
  virtual bool swap_bench_champion(int32_t champion_id) const = 0;
  // The shared client behind it, handed to the panel, the fetch runs and the
  // game-flow watcher; null for a stand-in.
  virtual std::shared_ptr<lcu::LcuClient> shared_client() const = 0;
};

// The game's Live Client Data API.
class LiveGame {
 public:
  virtual ~LiveGame() = default;
  virtual std::optional<live_client::ActiveGame> poll_active_game() const = 0;
};

// The primary screen: its size and copies of rectangles of it.
class ScreenSource {
 public:
  virtual ~ScreenSource() = default;
  virtual platform::ScreenSize primary_screen_size() const = 0;
  virtual base::Result<capture::CapturedImage> capture_rect(const config::ScreenRect& rect) const = 0;
  // While a game runs the copies read the game's own window where the
  // platform can, so the overlay above it is never read; a line for the log
  // when it cannot.
  virtual std::optional<std::string> read_game_window(bool /*game_running*/) const { return std::nullopt; }
};

// The game window: whether it is in front, the foreground title, chat typing.
class GameWindow {
 public:
  virtual ~GameWindow() = default;
  virtual bool is_game_foreground() const = 0;
  virtual std::string foreground_window_title() const = 0;
  // Blocks while typing; the worker calls it on a thread of its own.
  virtual void send_chat_lines(const std::vector<std::string>& lines) const = 0;
};

// The latest left mouse-button press the hotkey poller noticed.
using LeftClick = tray::LeftClick;

// The notification-area icon the worker owns.
class TrayControl {
 public:
  virtual ~TrayControl() = default;
  virtual void show_balloon(const std::string& title, const std::string& body) = 0;
  virtual void update_state(const std::function<void(TrayViewState&)>& change) = 0;
  virtual void close() = 0;
  // Set when the icon is not shown (no session bus, no tray area): one line for the log.
  virtual std::optional<std::string> notice() const { return std::nullopt; }
};

// The release check, the installer download and its start.
class Updater {
 public:
  virtual ~Updater() = default;
  virtual base::Result<UpdateCheckResult> check_latest_release() const = 0;
  virtual base::Result<DownloadedInstaller> download_installer(const std::string& url) const = 0;
  // Where the installer was stored, for the log.
  virtual std::filesystem::path installer_path(const DownloadedInstaller& installer) const = 0;
  virtual base::Result<void> launch_installer_and_upgrade(DownloadedInstaller installer) const = 0;
  // False where no installer can be started: the upgrade opens the release page.
  virtual bool installs_in_place() const = 0;
};

// Programs started by the worker: never through a command interpreter.
class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // Runs a program by full path without a window, waits, returns its exit
  // code and output; fails only when it cannot be started.
  virtual base::Result<platform::ProcessOutput> run_hidden(const std::filesystem::path& program,
                                                           const std::vector<std::string>& arguments) const = 0;
  // Starts a program by full path and does not wait for it.
  virtual base::Result<void> start(const std::filesystem::path& program,
                                   const std::vector<std::string>& arguments) const = 0;
  // The full path of a program found along the search path, if any.
  virtual std::optional<std::filesystem::path> find_program(const std::string& name) const = 0;
  // Hands a web address to the system's default handler for web addresses,
  // as one argument, never through a command interpreter.
  virtual base::Result<void> open_web_page(const std::string& url) const = 0;
  // Opens a text file for reading (Windows: the system's notepad).
  virtual base::Result<void> open_text_file(const std::filesystem::path& file) const = 0;
};

// The receiving end of the command channel.
class CommandSource {
 public:
  virtual ~CommandSource() = default;
  // A queued command, without waiting.
  virtual std::optional<tray::TrayCommand> try_take() = 0;
  // The first command that arrives within `timeout`, or nothing.
  virtual std::optional<tray::TrayCommand> wait_for(std::chrono::milliseconds timeout) = 0;
};

// The shared match fetcher and the runs started over it.
class MatchFetcher {
 public:
  virtual ~MatchFetcher() = default;
  // The fetcher the panel serves its searches with; null for a stand-in.
  virtual std::shared_ptr<sgp::SgpFetcher> shared_fetcher() const = 0;
  // The runs go over this fetcher, whatever `context.fetcher` holds.
  virtual void start_match_report_fetch(const FetchContext& context, bool clear_history) = 0;
  virtual void start_gameflow_watcher(const FetchContext& context, bool auto_open_panel, UiProxy ui) = 0;
  virtual void clear_history_cache() = 0;
};

// Starts a detached thread; false when it could not be started (the failure
// is recorded as a crash record by the real one).
using JobSpawner = std::function<bool(const std::string& name, std::function<void()> body)>;

// The command channel's two ends as the worker holds them.
struct CommandChannel {
  tray::CommandSender sender;  // copied to the panel and the tray; the worker keeps none
  std::unique_ptr<CommandSource> source;
};

// Everything the worker is given; the creators run during start-up.
struct WorkerServices {
  std::filesystem::path base_dir;
  UiProxy ui;
  const base::Clock* clock = nullptr;
  base::Sleeper* sleeper = nullptr;
  JobSpawner spawn;
  std::shared_ptr<ScreenSource> screen;
  std::shared_ptr<GameWindow> game_window;
  std::shared_ptr<Updater> updater;
  std::shared_ptr<ProcessRunner> processes;
  std::function<std::optional<LeftClick>()> last_left_click;

  std::function<base::Result<std::unique_ptr<ocr::OcrEngine>>()> create_ocr;
  std::function<base::Result<std::unique_ptr<LiveGame>>()> create_live_game;
  std::function<CommandChannel()> create_command_channel;
  // Null when the client API client cannot be made (its error is dropped).
  std::function<std::shared_ptr<ClientApi>(const std::optional<std::string>& lockfile_override)> create_client_api;
  std::function<std::shared_ptr<MatchFetcher>()> create_match_fetcher;
  // Fails only when the server's thread cannot be started.
  std::function<base::Result<std::shared_ptr<web_panel::WebPanelHandle>>(
      std::shared_ptr<lcu::LcuClient>, std::shared_ptr<sgp::SgpFetcher>,
      std::shared_ptr<const matcher::AugmentDatabase>, tray::CommandSender, web_panel::AppStatusDto)>
      start_panel;
  std::function<base::Result<overlay::OverlayHandle>()> spawn_overlay;
  std::function<base::Result<std::unique_ptr<TrayControl>>(TrayViewState, tray::CommandSender)> spawn_tray;
};

}  // namespace app

namespace app {

// This system's programs: the platform's process runner, its program search
// and its default handlers.
std::shared_ptr<ProcessRunner> system_processes();

// This desktop's game window: the foreground window and chat typing.
std::shared_ptr<GameWindow> system_game_window();

// A program run hidden through the platform's runner (ProcessRunner::run_hidden
// of both platforms); a start that failed gives its cause without the
// runner's "启动 {name} 失败: " in front.
base::Result<platform::ProcessOutput> run_hidden_program(const std::filesystem::path& program,
                                                         const std::vector<std::string>& arguments);

}  // namespace app
