#pragma once
// The real program, run as a user would run it, for end-to-end tests: the
// `vorlink` of the build tree started in a private base folder (the shipped
// settings and sample data), beside a fake game client API it finds through
// its `lol_client_path` setting and a fake Live Client answering on the game's
// fixed port 2999. Tests wait for helper.log lines, read the panel's routes on
// its loopback port and end the program cleanly.
//
//   program::ProgramScene scene;                    // client in the lobby, no game
//   scene.client.server().serve("/lol-gameflow/v1/gameflow-phase", 200, R"("ChampSelect")");
//   auto vorlink = scene.start();
//   ASSERT_TRUE(vorlink->wait_log("软件启动成功 | ")) << vorlink->log_text();
//   EXPECT_TRUE(program::wait_until([] { return program::panel_get("/api/status").body.find("x") != npos; }, 10s));
//   scene.game.set_all_game_data(fakes::real_live_client_reply("allgamedata-ranked.json"));
//   EXPECT_EQ(vorlink->quit_through_tray(), 0);
//
// The panel's port (17320) and 2999 are fixed: a test program linking this
// enters a network namespace of its own before main (only loopback, up), so
// its tests pass while a game or another copy of the program holds the ports
// and several test programs run at once. Include this header before any X11
// header (X11's macros break the HTTP fakes' header).

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fakes/fake_client_api.h"
#include "fakes/fake_live_client.h"

namespace program {

using namespace std::chrono_literals;

// Polls `condition` every 50 ms until it holds or `limit` has passed; its last answer.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit);

// Why this test process shares the machine's network (the kernel allowed no
// namespace of its own, e.g. "unshare(CLONE_NEWUSER | CLONE_NEWNET): Operation
// not permitted"); empty when it has its own.
const std::string& network_isolation_error();

// The whole text of a file, empty when it cannot be read.
std::string read_text(const std::filesystem::path& path);

// A base folder of its own under the temporary folder: config.json and data/
// as shipped, and runtime/, cache/, config/ and share/ folders for the
// program's XDG_* variables. Removed with the object.
class ProgramFolder {
 public:
  ProgramFolder();
  ~ProgramFolder();
  ProgramFolder(const ProgramFolder&) = delete;
  ProgramFolder& operator=(const ProgramFolder&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path config_path() const { return root_ / "config.json"; }
  std::filesystem::path log_path() const { return root_ / "helper.log"; }
  // Replaces the value of the top-level setting `key` in config.json with the
  // JSON text `json_value` ("200", "true", "\"casual\"", "null").
  void set_setting(const std::string& key, const std::string& json_value) const;
  // This process's environment with the XDG_* folders pointed into the folder.
  std::vector<std::string> environment() const;

 private:
  std::filesystem::path root_;
};

// The machine as the program sees it when the real services it reaches by
// name answer from this machine: host names resolved to 127.0.0.1 by the
// hosts file, and a certificate authority trusted beside the system's roots.
// The program runs in a user and mount namespace of its own (its uid and gid
// mapped onto themselves, so the session bus still knows it) in which a
// copy of /etc/hosts with these names and the system's CA bundle with this
// authority appended are bound over the originals. Where the kernel allows
// no such namespace the program is not started (RunningProgram::machine_error).
struct TestMachine {
  // Names that answer 127.0.0.1 ("hn10-k8s-sgp.lol.qq.com", ...).
  std::vector<std::string> loopback_hosts;
  // PEM certificates appended to the CA bundle the TLS layer reads.
  std::string extra_ca_pem;
};

struct StartOptions {
  // Extra NAME=value entries (replacing the same names), e.g. "DISPLAY=".
  std::vector<std::string> environment = {};
  // Names removed from the program's environment (e.g. "DISPLAY").
  std::vector<std::string> unset = {};
  // A private session bus for the program (its tray icon and menu live on
  // it); false: the program starts without DBUS_SESSION_BUS_ADDRESS.
  bool session_bus = true;
  // The program in a namespace of its own with this machine's view (above).
  std::optional<TestMachine> machine = std::nullopt;
};

// The CA bundle libcurl reads when nothing else is set (Debian:
// /etc/ssl/certs/ca-certificates.crt); empty when it has none.
std::string system_ca_bundle();

// A dbus-daemon of its own; ended (and reaped) with the object.
class SessionBus {
 public:
  SessionBus();
  ~SessionBus();
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;
  // Empty when the daemon could not be started.
  const std::string& address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

// One run of the real program, in its folder as working directory, its
// stdout and stderr kept in files. The destructor stops it (stop()); a test
// process that dies without it takes the program with it (SIGKILL when the
// thread that started it ends), so no program is left on the panel's port.
class RunningProgram {
 public:
  RunningProgram(const ProgramFolder& folder, StartOptions options = {});
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  bool started() const { return pid_ > 0; }
  // Why the program's namespace could not be made (the program was not
  // started), e.g. "unshare: Operation not permitted"; empty otherwise.
  const std::string& machine_error() const { return machine_error_; }
  pid_t pid() const { return pid_; }
  const ProgramFolder& folder() const { return folder_; }

  // The exit code (128 + signal when killed) once the process has ended
  // within `limit`, else nothing. The process is reaped.
  std::optional<int> wait_exit(std::chrono::milliseconds limit);
  bool running() { return started() && !wait_exit(0ms).has_value(); }

  // helper.log as it stands.
  std::string log_text() const;
  // Waits until a line of helper.log contains `text`; that whole line, or nothing.
  std::optional<std::string> wait_log(const std::string& text, std::chrono::milliseconds limit = 30s) const;
  // What the program wrote to its standard output and error so far.
  std::string stdout_text() const;
  std::string stderr_text() const;

  // The labels of the tray menu's rows as a desktop's tray host reads them
  // (dbusmenu GetLayout on the program's bus); empty while the icon is not there.
  std::vector<std::string> tray_menu_labels() const;
  // Chooses the tray menu's row labelled `label` as a tray host does (dbusmenu
  // "Event" "clicked"), waiting up to `limit` for the icon to be on the bus;
  // false when the icon or the row is not there.
  bool choose_tray_item(const std::string& label, std::chrono::milliseconds limit = 15s) const;
  // Quits through the tray menu's "退出助手" and waits for the exit; its code.
  std::optional<int> quit_through_tray(std::chrono::milliseconds limit = 20s);

  // Ends the program and reaps it; its exit code. A running program is quit
  // through its tray menu when it has a bus, else (or when that does not end
  // it within `limit`) with SIGTERM, and killed when that does not end it.
  std::optional<int> stop(std::chrono::milliseconds limit = 20s);

 private:
  const ProgramFolder& folder_;
  std::unique_ptr<SessionBus> bus_;
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
  std::string machine_error_;
};

// One answer of the program's panel.
struct PanelReply {
  int status = 0;  // 0: no answer (nothing listening, time-out)
  std::string head;
  std::string body;
};
// GET `path` ("/api/status", "/api/match", ...) from the running program's
// loopback panel, as its own pages ask (Host 127.0.0.1, same-origin).
PanelReply panel_get(const std::string& path, std::chrono::milliseconds limit = 3s);

// Accepts on 127.0.0.1:`port` and forwards every connection, byte for byte,
// to 127.0.0.1:`target`. The program asks the game on its fixed port; the
// fake listens on a free one. Every thread is joined by the destructor.
class LoopbackRelay {
 public:
  LoopbackRelay(uint16_t port, uint16_t target);
  ~LoopbackRelay();
  LoopbackRelay(const LoopbackRelay&) = delete;
  LoopbackRelay& operator=(const LoopbackRelay&) = delete;
  bool ok() const { return ok_; }

 private:
  void accept_loop();
  void pump(int a, int b);

  uint16_t target_;
  int listener_ = -1;
  bool ok_ = false;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  std::vector<std::thread> pumps_;
};

// The game's Live Client port.
inline constexpr uint16_t kLiveClientPort = 2999;

// A fake client API whose player waits in the lobby (gameflow phase "Lobby",
// no champion select, a current summoner), a fake game that is not running
// (the Live Client answers 404) relayed on port 2999, and a program folder
// pointing `lol_client_path` at the client with `poll_idle_ms` 200. Change
// the fakes' answers at any time, the settings before start().
struct ProgramScene {
  ProgramScene();
  ~ProgramScene();

  // Starts the program in `folder`; check started() and wait_log() after.
  std::unique_ptr<RunningProgram> start(StartOptions options = {});
  // The game starts: the Live Client answers this all-game-data document
  // (default: the captured ranked game).
  void start_game(std::string all_game_data = {});
  // The game ends: the Live Client answers 404 again.
  void end_game();

  fakes::FakeClientApi client;
  fakes::FakeLiveClient game;
  LoopbackRelay relay;
  ProgramFolder folder;
};

}  // namespace program
