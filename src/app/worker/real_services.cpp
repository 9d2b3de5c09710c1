// The real program's services behind the worker's seams.

#include <atomic>

#include "app/files.h"
#include "app/worker/fetch_runs.h"
#include "app/worker/game_flow.h"
#include "app/worker/worker.h"
#include "base/thread.h"
#include "capture/screen.h"
#include "ingame_chat/ingame_chat.h"
#include "lcu/lcu.h"
#include "sgp/fetcher.h"
#include "tray/tray.h"
#include "updater/updater.h"
#include "web_panel/handle.h"

namespace app {

namespace {

// Forwards to one LcuClient that it co-owns. shared_client hands out the same object, so others
// who take it work on the client the worker polls, and it lives on until the last of them lets go.
class RealClientApi final : public ClientApi {
 public:
  explicit RealClientApi(std::shared_ptr<lcu::LcuClient> client) : client_(std::move(client)) {}
  std::optional<std::string> detected_lockfile_path() const override { return client_->detected_lockfile_path(); }
  std::optional<lcu::ChampSelectResult> poll_champ_select() const override { return client_->poll_champ_select(); }
  std::vector<int32_t> get_pickable_champion_ids() const override { return client_->get_pickable_champion_ids(); }
  bool swap_bench_champion(int32_t id) const override { return client_->swap_bench_champion(id); }
  std::shared_ptr<lcu::LcuClient> shared_client() const override { return client_; }

 private:
  std::shared_ptr<lcu::LcuClient> client_;
};

class RealLiveGame final : public LiveGame {
 public:
  explicit RealLiveGame(live_client::LiveClient client) : client_(std::move(client)) {}
  std::optional<live_client::ActiveGame> poll_active_game() const override { return client_.poll_active_game(); }

 private:
  live_client::LiveClient client_;
};

class RealScreen final : public ScreenSource {
 public:
  platform::ScreenSize primary_screen_size() const override { return platform::primary_screen_size(); }
  base::Result<capture::CapturedImage> capture_rect(const config::ScreenRect& rect) const override {
    return capture::capture_rect(rect);
  }
  std::optional<std::string> read_game_window(bool game_running) const override {
    if (!game_running) {
      // Following has to be ended explicitly once no game runs; there is nothing to log then.
      capture::stop_following_game_window();
      return std::nullopt;
    }
    // The title test decides which window is followed, and the returned text, if any, is passed on
    // as the log line.
    return capture::follow_game_window(ingame_chat::is_lol_game_title);
  }
};

class RealGameWindow final : public GameWindow {
 public:
  bool is_game_foreground() const override { return ingame_chat::is_lol_game_foreground(); }
  std::string foreground_window_title() const override {
    return ingame_chat::clip_window_title(ingame_chat::foreground_window_title());
  }
  void send_chat_lines(const std::vector<std::string>& lines) const override { ingame_chat::send_chat_lines(lines); }
};

// The release check, the download and the installer's start of the updater module.
class RealUpdater final : public Updater {
 public:
  explicit RealUpdater(updater::UpdaterOptions options) : options_(std::move(options)) {}
  base::Result<UpdateCheckResult> check_latest_release() const override {
    return updater::check_latest_release(options_);
  }
  base::Result<DownloadedInstaller> download_installer(const std::string& url) const override {
    return updater::download_installer(url, options_);
  }
  std::filesystem::path installer_path(const DownloadedInstaller& installer) const override { return installer.path(); }
  // The installer is taken by value and moved on, so the caller gives up its handle whether or not
  // the start succeeds.
  base::Result<void> launch_installer_and_upgrade(DownloadedInstaller installer) const override {
    return updater::launch_installer_and_upgrade(std::move(installer), options_);
  }
  bool installs_in_place() const override { return updater::installs_in_place(); }

 private:
  updater::UpdaterOptions options_;
};

// The notification-area icon with its menu and the hotkeys.
class RealTray final : public TrayControl {
 public:
  explicit RealTray(tray::TrayHandle handle) : handle_(std::move(handle)) {}
  void show_balloon(const std::string& title, const std::string& body) override { handle_.show_balloon(title, body); }
  void update_state(const std::function<void(TrayViewState&)>& change) override { handle_.update_state(change); }
  void close() override { handle_.close(); }
  std::optional<std::string> notice() const override { return handle_.notice(); }

 private:
  tray::TrayHandle handle_;
};

// Starts runs that share one SgpFetcher, the same one the panel gets through shared_fetcher. That
// way clear_history_cache acts on the fetcher used by the runs and the panel alike.
class RealMatchFetcher final : public MatchFetcher {
 public:
  explicit RealMatchFetcher(std::shared_ptr<sgp::SgpFetcher> fetcher) : fetcher_(std::move(fetcher)) {}
  std::shared_ptr<sgp::SgpFetcher> shared_fetcher() const override { return fetcher_; }
  void start_match_report_fetch(const FetchContext& context, bool clear_history) override {
    // The app:: qualifier is needed: the bare name would find this method, which takes the same
    // arguments, and call itself without end.
    app::start_match_report_fetch(over_own_fetcher(context), clear_history);
  }
  void start_gameflow_watcher(const FetchContext& context, bool auto_open_panel, UiProxy ui) override {
    // The watcher outlives this call, so the thread owns its own copy of the context; a captured
    // reference could dangle.
    base::spawn_detached("gameflow-watcher", [context = over_own_fetcher(context), auto_open_panel, ui] {
      gameflow_watcher(context, auto_open_panel, ui);
    });
  }
  void clear_history_cache() override { fetcher_->clear_history_cache(); }

 private:
  // Takes the context by value, so only the copy gets the new fetcher and the caller's context
  // stays as it was.
  FetchContext over_own_fetcher(FetchContext context) const {
    context.fetcher = fetcher_;
    return context;
  }

  std::shared_ptr<sgp::SgpFetcher> fetcher_;
};

// The receiving end. It keeps a sender of its own, so the channel never
// counts as closed and every wait lasts its whole time-out.
class ChannelCommands final : public CommandSource {
 public:
  ChannelCommands(tray::CommandSender keep_open, tray::CommandReceiver receiver)
      : keep_open_(std::move(keep_open)), receiver_(std::move(receiver)) {}
  // Only the value of the receive result is kept, so an empty queue simply gives nullopt.
  std::optional<tray::TrayCommand> try_take() override { return std::move(receiver_.try_recv().value); }
  std::optional<tray::TrayCommand> wait_for(std::chrono::milliseconds timeout) override {
    // Nullopt here means that no command came in time.
    return std::move(receiver_.recv_timeout(timeout).value);
  }

 private:
  tray::CommandSender keep_open_;
  tray::CommandReceiver receiver_;
};

}  // namespace

std::shared_ptr<GameWindow> system_game_window() { return std::make_shared<RealGameWindow>(); }

base::Result<platform::ProcessOutput> run_hidden_program(const std::filesystem::path& program,
                                                         const std::vector<std::string>& arguments) {
  auto run = platform::run_hidden(program, arguments);
  if (run.ok()) return run;
  const std::string prefix = "启动 " + program.filename().string() + " 失败: ";
  const std::string& error = run.error();
  // The prefix is removed only at the very start of the error. For a program /opt/tool the text
  // "启动 tool 失败: no access" becomes "no access", while an error that begins differently is
  // returned whole.
  return base::err(error.rfind(prefix, 0) == 0 ? error.substr(prefix.size()) : error);
}

std::shared_ptr<Updater> real_updater(const updater::UpdaterOptions& options) {
  return std::make_shared<RealUpdater>(options);
}

// Builds the shared objects at once but leaves the create, start and spawn entries as functions,
// so the engine, the clients, the panel, the overlay and the tray come into being only when
// start-up calls them. A failure there reaches the caller of that entry, not this function.
WorkerServices real_services(UiProxy ui) {
  WorkerServices services;
  services.base_dir = base_dir();
  services.ui = ui;
  // The clock and the sleeper are borrowed, not owned, so both must stay valid for as long as the
  // worker or a delayed job may use them.
  services.clock = &base::system_clock();
  services.sleeper = &base::system_sleeper();
  services.spawn = [](const std::string& name, std::function<void()> body) {
    // The result tells the caller whether the thread started; body runs on that thread, so
    // whatever it captures must remain valid there.
    return base::spawn_detached(name, std::move(body));
  };
  services.screen = std::make_shared<RealScreen>();
  services.game_window = system_game_window();
  services.updater = real_updater(updater::UpdaterOptions{});
  // Must be set before start_panel below, whose lambda copies this pointer when it is created; set
  // later, the panel would hold a null runner.
  services.processes = system_processes();
  services.last_left_click = [] { return tray::last_left_click(); };

  services.create_ocr = [] { return ocr::create_engine(); };
  services.create_live_game = []() -> base::Result<std::unique_ptr<LiveGame>> {
    auto live = live_client::LiveClient::create();
    if (!live.ok()) return base::err(live.error());
    // The concrete object is made first and its pointer then converted to the interface type that
    // the Result carries.
    return std::unique_ptr<LiveGame>(std::make_unique<RealLiveGame>(std::move(live.value())));
  };
  services.create_command_channel = [] {
    auto [sender, receiver] = tray::command_channel();
    // The sender is copied twice, once for the worker to pass on and once for ChannelCommands to
    // hold, while the single receiver moves into the source.
    return CommandChannel{sender, std::make_unique<ChannelCommands>(sender, std::move(receiver))};
  };
  services.create_client_api = [](const std::optional<std::string>& lockfile) -> std::shared_ptr<ClientApi> {
    auto client = lcu::LcuClient::create(lockfile);
    if (!client.ok()) return nullptr;
    return std::make_shared<RealClientApi>(client.value());
  };
  services.create_match_fetcher = []() -> std::shared_ptr<MatchFetcher> {
    return std::make_shared<RealMatchFetcher>(sgp::SgpFetcher::create());
  };
  // The capture is a shared_ptr copy, so the runner stays alive for the panel even after this
  // WorkerServices is gone.
  services.start_panel = [processes = services.processes](
                            std::shared_ptr<lcu::LcuClient> lcu, std::shared_ptr<sgp::SgpFetcher> fetcher,
                            std::shared_ptr<const matcher::AugmentDatabase> db, tray::CommandSender commands,
                            web_panel::AppStatusDto status) {
    web_panel::ServerOptions options;
    // Outside sites go to the system's default handler, the address as one argument.
    options.open_address = [processes](const std::string& address) { (void)processes->open_web_page(address); };
    return web_panel::WebPanelHandle::start(
        web_panel::PanelServices{std::move(lcu), std::move(fetcher), std::move(db), std::move(commands)},
        std::move(status), std::move(options));
  };
  services.spawn_overlay = [] { return overlay::OverlayHandle::spawn(); };
  services.spawn_tray = [](TrayViewState view,
                           tray::CommandSender sender) -> base::Result<std::unique_ptr<TrayControl>> {
    auto handle = tray::TrayHandle::spawn(std::move(view), std::move(sender));
    // Only the error text crosses over, because the handle's Result and the returned one carry
    // different types.
    if (!handle.ok()) return base::err(handle.error());
    return std::unique_ptr<TrayControl>(std::make_unique<RealTray>(std::move(handle.value())));
  };
  return services;
}

void run_backend_worker(UiProxy ui, ReadySender ready) {
  // The ready sender goes to startup, so any word about readiness has to come from there. Without
  // a state the loop is never entered and the function returns; otherwise it occupies the calling
  // thread until run ends.
  auto state = startup(real_services(ui), std::move(ready));
  if (state) run(*state);
}

}  // namespace app
