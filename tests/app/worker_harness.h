/*
 * Harness builds app::WorkerServices from the fakes and gives them to app::startup, and the
 * resulting WorkerState is then driven on the test's own thread, one run_cycle at a time. The
 * worker owns some of the fakes it asks for, so these write into record structs shared with the
 * Harness, which stay readable after the worker drops the fake. A test first sets fields and
 * config.json, then calls start() or start_clean(), then cycle() and run_jobs(), and finally reads
 * the records. Setting an error field such as panel_error before the start makes the matching
 * factory fail with that text.
 */
#pragma once
// The backend worker over stand-ins for everything outside its thread: a
// private base folder with the shipped settings and sample data, a real panel
// handle without a server, a real overlay handle over a recording window, and
// recording fakes for the rest. Jobs the worker starts wait in a queue until
// the test runs them; waits on the command channel are recorded and answered
// from a script.

#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/worker/worker.h"
#include "base/clock.h"
#include "matcher/database.h"
#include "overlay/overlay.h"
#include "web_panel/handle.h"

namespace worker_test {

namespace fs = std::filesystem;
using app::TrayViewState;
using tray::TrayCommand;

// Takes every event and reports it as delivered, so the path where posting fails is not exercised
// by this sink.
class RecordingUi final : public app::UiEventSink {
 public:
  bool post(const app::UiEvent& event) override {
    events.push_back(event);
    return true;
  }
  std::vector<app::UiEvent> events;
};

// What the engines made by the harness's factory were told.
struct OcrRecord {
  int made = 0;
  std::vector<std::string> title_characters;  // every set given, in order
};

// The worker owns the engine, so what it was told goes into the shared OcrRecord. Recognition
// succeeds with an empty text: a test sees "nothing read", not an error.
struct StubOcr final : ocr::OcrEngine {
  explicit StubOcr(std::shared_ptr<OcrRecord> record) : record(std::move(record)) {}
  std::string language = "chi_sim";
  std::shared_ptr<OcrRecord> record;
  const std::string& lang() const override { return language; }
  base::Result<std::string> recognize(const capture::CapturedImage&) override { return std::string(); }
  void set_title_characters(std::string characters) override { record->title_characters.push_back(characters); }
};

// The interface is const, hence the mutable poll counter. By default the client is found but has
// no champion selection running; a test sets session before a cycle to change that.
struct StubClientApi final : app::ClientApi {
  std::optional<std::string> lockfile_text = "LCU已连接 (端口 4242)";
  std::optional<lcu::ChampSelectResult> session;
  std::vector<int32_t> pickable;
  mutable int champ_select_polls = 0;
  std::optional<std::string> detected_lockfile_path() const override { return lockfile_text; }
  std::optional<lcu::ChampSelectResult> poll_champ_select() const override {
    ++champ_select_polls;
    return session;
  }
  std::vector<int32_t> get_pickable_champion_ids() const override { return pickable; }
  bool swap_bench_champion(int32_t) const override { return false; }
  std::shared_ptr<lcu::LcuClient> shared_client() const override { return nullptr; }
};

// An empty game means that no match is running. The poll is counted either way, so a test can
// check how often the worker asked.
struct StubLiveGame final : app::LiveGame {
  std::optional<live_client::ActiveGame> game;
  mutable int polls = 0;
  std::optional<live_client::ActiveGame> poll_active_game() const override {
    ++polls;
    return game;
  }
};

// Captures are counted and then refused, so code that needs a picture takes its error path while
// the number of attempts can still be checked.
struct StubScreen final : app::ScreenSource {
  platform::ScreenSize size{1920, 1080};
  mutable int captures = 0;
  platform::ScreenSize primary_screen_size() const override { return size; }
  base::Result<capture::CapturedImage> capture_rect(const config::ScreenRect&) const override {
    ++captures;
    return base::err("no screen");
  }
};

struct StubGameWindow final : app::GameWindow {
  bool foreground = false;
  std::string title;
  // One entry per send, each holding the lines of that send, so two sends of one line differ from
  // one send of two.
  mutable std::vector<std::vector<std::string>> typed;
  bool is_game_foreground() const override { return foreground; }
  std::string foreground_window_title() const override { return title; }
  void send_chat_lines(const std::vector<std::string>& lines) const override { typed.push_back(lines); }
};

struct Balloon {
  std::string title;
  std::string body;
  bool operator==(const Balloon&) const = default;
};

// Shared by Harness and RecordingTray. The worker owns the tray object, so closed and the balloons
// must live here to be read after the worker has let it go.
struct TrayRecord {
  TrayViewState view;
  std::vector<Balloon> balloons;
  int updates = 0;
  bool closed = false;
  std::optional<std::string> notice;  // what the icon says when it is not shown
};

class RecordingTray final : public app::TrayControl {
 public:
  explicit RecordingTray(std::shared_ptr<TrayRecord> record) : record_(std::move(record)) {}
  void show_balloon(const std::string& title, const std::string& body) override {
    record_->balloons.push_back({title, body});
  }
  void update_state(const std::function<void(TrayViewState&)>& change) override {
    // The change runs at once on the stored view, so view holds the sum of all changes since the
    // tray was made. The counter goes up even when the change leaves the view as it was.
    change(record_->view);
    ++record_->updates;
  }
  void close() override { record_->closed = true; }
  std::optional<std::string> notice() const override { return record_->notice; }

 private:
  std::shared_ptr<TrayRecord> record_;
};

// A game in progress with one player a side: the own one (黑暗之女, 10 games,
// 60 %, KDA 3.5) and an enemy with the same figures.
inline sgp::MatchPanelSnapshot one_against_one(const std::string& enemy_champion) {
  sgp::MatchPanelSnapshot snapshot;
  snapshot.phase = "InProgress";
  sgp::PlayerReport self;
  self.champion_name = "黑暗之女";
  self.is_self = true;
  self.games = 10;
  self.win_rate = 60.0f;
  self.kda = 3.5f;
  // The enemy starts as a full copy, so is_self has to be cleared below; otherwise both teams
  // would hold an own player.
  sgp::PlayerReport enemy = self;
  enemy.champion_name = enemy_champion;
  enemy.is_self = false;
  snapshot.blue_team = {self};
  snapshot.red_team = {enemy};
  return snapshot;
}

// A stored installer as the updater hands it over, without an open file.
inline app::DownloadedInstaller installer_at(fs::path path) { return app::DownloadedInstaller(std::move(path), nullptr); }

// Out of the box both the release check and the download fail, while launching succeeds. A test
// that wants a download must clear download_error and set download_path.
struct StubUpdater final : app::Updater {
  base::Result<app::UpdateCheckResult> check = base::err("offline");
  // The download's answer: this error, or else an installer at download_path.
  std::optional<std::string> download_error = "下载新版安装包失败: offline";
  fs::path download_path;
  base::Result<void> launch = base::ok();
  mutable std::vector<std::string> downloads;
  mutable std::vector<fs::path> launched;
  base::Result<app::UpdateCheckResult> check_latest_release() const override { return check; }
  base::Result<app::DownloadedInstaller> download_installer(const std::string& url) const override {
    // Noted before the error is looked at, so failed attempts count as well.
    downloads.push_back(url);
    if (download_error) return base::err(*download_error);
    return installer_at(download_path);
  }
  fs::path installer_path(const app::DownloadedInstaller& installer) const override { return installer.path(); }
  base::Result<void> launch_installer_and_upgrade(app::DownloadedInstaller installer) const override {
    // Only the path is kept; the installer itself was passed by value and ends with this call.
    launched.push_back(installer.path());
    return launch;
  }
  bool installs = true;
  bool installs_in_place() const override { return installs; }
};

struct StubProcesses final : app::ProcessRunner {
  std::optional<fs::path> pwsh;
  platform::ProcessOutput output;
  mutable std::vector<std::vector<std::string>> runs;
  mutable std::vector<std::string> opened_pages;
  mutable std::vector<fs::path> opened_files;
  base::Result<platform::ProcessOutput> run_hidden(const fs::path& program,
                                                   const std::vector<std::string>& arguments) const override {
    // Program and arguments are joined into one list, so a test compares the whole command line at
    // once: the program "pwsh" with the argument "-x" is recorded as {"pwsh", "-x"}.
    std::vector<std::string> line{program.string()};
    line.insert(line.end(), arguments.begin(), arguments.end());
    runs.push_back(line);
    return output;
  }
  base::Result<void> start(const fs::path&, const std::vector<std::string>&) const override { return base::ok(); }
  std::optional<fs::path> find_program(const std::string& name) const override {
    // Only this one name can be found, and only when the test has set pwsh; every other name is
    // reported as absent.
    return name == "pwsh" ? pwsh : std::nullopt;
  }
  base::Result<void> open_web_page(const std::string& url) const override {
    opened_pages.push_back(url);
    return base::ok();
  }
  base::Result<void> open_text_file(const fs::path& file) const override {
    opened_files.push_back(file);
    return base::ok();
  }
};

struct FetchRecord {
  std::vector<bool> fetches;  // the clear-history flag of each start
  std::vector<bool> watchers;  // the auto-open value of each watcher start
  int history_clears = 0;
};

class RecordingFetcher final : public app::MatchFetcher {
 public:
  explicit RecordingFetcher(std::shared_ptr<FetchRecord> record) : record_(std::move(record)) {}
  std::shared_ptr<sgp::SgpFetcher> shared_fetcher() const override { return nullptr; }
  void start_match_report_fetch(const app::FetchContext&, bool clear_history) override {
    record_->fetches.push_back(clear_history);
  }
  void start_gameflow_watcher(const app::FetchContext&, bool auto_open, app::UiProxy) override {
    record_->watchers.push_back(auto_open);
  }
  void clear_history_cache() override { ++record_->history_clears; }

 private:
  std::shared_ptr<FetchRecord> record_;
};

// Commands "arrive" during a wait from the script; every wait is recorded.
struct CommandScript {
  std::deque<TrayCommand> queued;  // already waiting when the worker drains
  std::deque<std::optional<TrayCommand>> arrivals;  // one per wait; none: the wait times out
  std::vector<std::chrono::milliseconds> waits;
};

class ScriptedCommands final : public app::CommandSource {
 public:
  explicit ScriptedCommands(std::shared_ptr<CommandScript> script) : script_(std::move(script)) {}
  std::optional<TrayCommand> try_take() override {
    if (script_->queued.empty()) return std::nullopt;
    TrayCommand command = std::move(script_->queued.front());
    script_->queued.pop_front();
    return command;
  }
  std::optional<TrayCommand> wait_for(std::chrono::milliseconds timeout) override {
    // The timeout is recorded but not waited for, and the clock is not moved here; a test that
    // needs time to pass must advance the clock itself.
    script_->waits.push_back(timeout);
    // A script that has run out behaves like a timeout, so a test need not list the quiet waits at
    // its end.
    if (script_->arrivals.empty()) return std::nullopt;
    auto command = std::move(script_->arrivals.front());
    script_->arrivals.pop_front();
    return command;
  }

 private:
  std::shared_ptr<CommandScript> script_;
};

// All four calls go into one list, so their order relative to each other can be checked, not just
// their number.
class RecordingOverlayWindow final : public overlay::OverlayWindow {
 public:
  void show_no_activate() override { calls.push_back("show"); }
  void invalidate() override { calls.push_back("invalidate"); }
  void hide() override { calls.push_back("hide"); }
  void close() override { calls.push_back("close"); }
  std::vector<std::string> calls;
};

inline fs::path fresh_dir() {
  static int counter = 0;
  // The process id separates test programs running at the same time, and the counter separates
  // harnesses within one program: for process 812 the second call gives "vorlink-worker-812-1".
  fs::path dir = fs::temp_directory_path() / ("vorlink-worker-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  // Process ids come round again, so a folder left by an earlier run may bear this name and must
  // be emptied first.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// The functions handed out by services() capture this, and the worker gets a plain pointer to
// clock, so the Harness must stay in place and outlive the WorkerState.
class Harness {
 public:
  Harness() : base_(fresh_dir()) {
    // Tests rewrite or delete these files, so each Harness works on copies and the source tree
    // stays as it is.
    fs::copy(fs::path(VORLINK_SOURCE_DIR) / "resources" / "config.json", base_ / "config.json");
    fs::copy(fs::path(VORLINK_SOURCE_DIR) / "data", base_ / "data", fs::copy_options::recursive);
    ui = std::make_shared<RecordingUi>();
    client = std::make_shared<StubClientApi>();
    screen = std::make_shared<StubScreen>();
    game_window = std::make_shared<StubGameWindow>();
    updater = std::make_shared<StubUpdater>();
    processes = std::make_shared<StubProcesses>();
    overlay_state = std::make_shared<overlay::SharedOverlayState>();
    overlay_window = std::make_shared<RecordingOverlayWindow>();
  }
  ~Harness() {
    // The worker goes first, while the clock, the fakes and the folder it uses still exist.
    state.reset();
    std::error_code ignored;
    // The error_code form does not throw for a file that can't be removed; an exception leaving a
    // destructor would end the test program.
    fs::remove_all(base_, ignored);
  }

  const fs::path& base() const { return base_; }

  // Replaces "key": value in config.json (the value as JSON text).
  void set_config(const std::string& key, const std::string& value) {
    std::ifstream in(base_ / "config.json");
    std::stringstream text;
    text << in.rdbuf();
    std::string config = text.str();
    const std::string marker = "\"" + key + "\": ";
    const size_t at = config.find(marker);
    const size_t start = at + marker.size();
    size_t end = start;
    // Counts open brackets so that commas inside a list or object don't end the value. In "[1, 2],
    // " the depth is 1 at the first comma, which is passed over, and 0 again at the second, which
    // ends the value.
    int depth = 0;
    for (; end < config.size(); ++end) {
      const char c = config[end];
      if (c == '[' || c == '{') ++depth;
      if (c == ']' || c == '}') {
        // A closing bracket at depth 0 belongs to the object around the key: the key was the last
        // one on that line.
        if (depth == 0) break;
        --depth;
      }
      if (c == ',' && depth == 0) break;
      // Ends the value of a last key, which has no comma after it, and keeps the line break.
      if (c == '\n' && depth == 0) break;
    }
    config.replace(start, end - start, value);
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // anyone reads it.
    std::ofstream(base_ / "config.json", std::ios::trunc) << config;
  }

  // The fakes placed directly into the struct are chosen now, so real_updater and real_game_window
  // must be set before the start. The functions look at the Harness fields only when the worker
  // calls them.
  app::WorkerServices services() {
    app::WorkerServices s;
    s.base_dir = base_;
    s.ui = app::UiProxy(ui);
    s.clock = &clock;
    s.sleeper = &clock;
    // Nothing runs here. The job is queued and named even when spawn_works is false and the worker
    // is told that the thread did not start.
    s.spawn = [this](const std::string& name, std::function<void()> body) {
      job_names.push_back(name);
      jobs.push_back(std::move(body));
      return spawn_works;
    };
    s.screen = screen;
    s.game_window = real_game_window ? real_game_window : game_window;
    s.updater = real_updater ? real_updater : updater;
    s.processes = processes;
    s.last_left_click = [] { return std::optional<app::LeftClick>(); };
    s.create_ocr = [this]() -> base::Result<std::unique_ptr<ocr::OcrEngine>> {
      if (ocr_error) return base::err(*ocr_error);
      // Counts only engines really handed out; a refused request has already returned above.
      ++ocr->made;
      return std::unique_ptr<ocr::OcrEngine>(std::make_unique<StubOcr>(ocr));
    };
    s.create_live_game = [this]() -> base::Result<std::unique_ptr<app::LiveGame>> {
      if (live_error) return base::err(*live_error);
      auto owned = std::make_unique<StubLiveGame>();
      // A borrowed pointer to an object the worker owns from the next line on: use it only while
      // the worker still holds its LiveGame.
      live = owned.get();
      return std::unique_ptr<app::LiveGame>(std::move(owned));
    };
    s.create_command_channel = [this] {
      auto [sender, receiver] = tray::command_channel();
      panel_sender = sender;
      // The worker reads from the script instead of the receiver made above, so a test feeds it
      // through commands, not through panel_sender.
      return app::CommandChannel{sender, std::make_unique<ScriptedCommands>(commands)};
    };
    s.create_client_api = [this](const std::optional<std::string>& lockfile) -> std::shared_ptr<app::ClientApi> {
      lockfile_asked = lockfile;
      return with_client ? client : nullptr;
    };
    s.create_match_fetcher = [this]() -> std::shared_ptr<app::MatchFetcher> {
      return std::make_shared<RecordingFetcher>(fetches);
    };
    s.start_panel = [this](std::shared_ptr<lcu::LcuClient>, std::shared_ptr<sgp::SgpFetcher>,
                           std::shared_ptr<const matcher::AugmentDatabase> db, tray::CommandSender,
                           web_panel::AppStatusDto status) -> base::Result<std::shared_ptr<web_panel::WebPanelHandle>> {
      // Kept before the error check, so the first status can be read even when the panel is made
      // to fail.
      first_status = status;
      if (panel_error) return base::err(*panel_error);
      panel = std::make_shared<web_panel::WebPanelHandle>(web_panel::PanelCells::create(status, db), std::nullopt);
      return panel;
    };
    s.spawn_overlay = [this]() -> base::Result<overlay::OverlayHandle> {
      if (overlay_error) return base::err(*overlay_error);
      return overlay::OverlayHandle(overlay_state, overlay_window);
    };
    s.spawn_tray = [this](TrayViewState first, tray::CommandSender) -> base::Result<std::unique_ptr<app::TrayControl>> {
      first_view = first;
      if (tray_error) return base::err(*tray_error);
      // Later update_state calls change this copy, while first_view keeps the view exactly as it
      // was at start-up.
      tray->view = first;
      return std::unique_ptr<app::TrayControl>(std::make_unique<RecordingTray>(tray));
    };
    return s;
  }

  // Start-up; false when it failed.
  bool start() {
    auto [ready_tx, ready_rx] = base::bounded_channel<std::monostate>(1);
    state = app::startup(services(), std::move(ready_tx));
    // Doesn't block: a start that failed before sending the signal yields false here instead of
    // hanging the test.
    ready_signalled = ready_rx.try_recv().has_value();
    return state != nullptr;
  }

  // Starts up and drops what start-up did from the records.
  void start_clean() {
    ASSERT_TRUE(start());
    jobs.clear();
    job_names.clear();
    ui->events.clear();
    fetches->fetches.clear();
    // The log file is not cut; new_log_lines skips this many lines instead.
    log_mark = log_lines().size();
  }

  // Needs a successful start(), as state is dereferenced unchecked.
  app::CycleEnd cycle() { return app::run_cycle(*state); }

  // Runs the jobs on the test's thread in the order they were started.
  void run_jobs() {
    while (!jobs.empty()) {
      auto job = std::move(jobs.front());
      // Taken off before it runs, because a job may start further jobs; those join the end of the
      // queue and are run by this same loop.
      jobs.pop_front();
      job();
    }
  }

  // helper.log's messages without their time stamps.
  std::vector<std::string> log_lines() const {
    std::ifstream in(base_ / "helper.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      // Cuts at the first "] " only, so a tag in the message survives: "[time] [托盘] text" becomes
      // "[托盘] text". A line without that mark is kept whole.
      const size_t end = line.find("] ");
      lines.push_back(end == std::string::npos ? line : line.substr(end + 2));
    }
    return lines;
  }
  // The lines logged since start_clean.
  std::vector<std::string> new_log_lines() const {
    auto lines = log_lines();
    // The min keeps the start within the list should the log now hold fewer lines than at the
    // mark. Without start_clean the mark is 0 and all lines are returned.
    return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(std::min(log_mark, lines.size())),
                                    lines.end());
  }

  // Copies the status under its lock. The panel must exist, so this is for use after start-up got
  // as far as start_panel.
  web_panel::AppStatusDto status() const {
    return panel->cells().status->with_lock([](const web_panel::AppStatusDto& s) { return s; });
  }

  // Whether the panel has a build guide to show.
  bool guide_published() const {
    return panel->cells().hero_guide->with_lock(
        [](const std::optional<matcher::HeroBuildInfo>& guide) { return guide.has_value(); });
  }

  std::vector<app::UiEventKind> ui_kinds() const {
    std::vector<app::UiEventKind> kinds;
    for (const auto& event : ui->events) kinds.push_back(event.kind);
    return kinds;
  }

  base::ManualClock clock;
  std::shared_ptr<RecordingUi> ui;
  std::shared_ptr<StubClientApi> client;
  bool with_client = true;
  StubLiveGame* live = nullptr;
  std::shared_ptr<StubScreen> screen;
  std::shared_ptr<StubGameWindow> game_window;
  // When set, the worker gets this one instead (the real X chat road).
  std::shared_ptr<app::GameWindow> real_game_window;
  std::shared_ptr<StubUpdater> updater;
  // When set, the worker gets this one instead (the real updater on fake sources).
  std::shared_ptr<app::Updater> real_updater;
  std::shared_ptr<StubProcesses> processes;
  std::shared_ptr<overlay::SharedOverlayState> overlay_state;
  std::shared_ptr<RecordingOverlayWindow> overlay_window;
  std::shared_ptr<TrayRecord> tray = std::make_shared<TrayRecord>();
  std::shared_ptr<FetchRecord> fetches = std::make_shared<FetchRecord>();
  std::shared_ptr<OcrRecord> ocr = std::make_shared<OcrRecord>();
  std::shared_ptr<CommandScript> commands = std::make_shared<CommandScript>();
  std::shared_ptr<web_panel::WebPanelHandle> panel;
  tray::CommandSender panel_sender;
  std::optional<web_panel::AppStatusDto> first_status;
  std::optional<TrayViewState> first_view;
  // The outer optional tells whether a client was asked for at all, the inner one is the lockfile
  // path given, if any.
  std::optional<std::optional<std::string>> lockfile_asked;
  // Set by default, so a plain Harness starts in degraded mode and logs one extra line; tests that
  // count log lines or need OCR reset it.
  std::optional<std::string> ocr_error = std::string("未找到 Tesseract 中文语言包");
  std::optional<std::string> live_error;
  std::optional<std::string> overlay_error;
  std::optional<std::string> panel_error;
  std::optional<std::string> tray_error;
  bool spawn_works = true;
  std::deque<std::function<void()>> jobs;
  std::vector<std::string> job_names;
  bool ready_signalled = false;
  size_t log_mark = 0;
  std::unique_ptr<app::WorkerState> state;

 private:
  fs::path base_;
};

}  // namespace worker_test
