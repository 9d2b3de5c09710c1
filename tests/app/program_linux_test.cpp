// The real program under the test's X server: windows, single instance, exit paths.

// GoogleTest and the harness first: X11's macros (None, Bool, Success) would break their headers.
#include <gtest/gtest.h>

#include "app/program_harness.h"

#include "capture/test_window_linux.h"
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/window_facts.h"
#include "guided_game.h"
#include "platform/single_instance.h"
#include "platform/socket.h"
#include "support/x11_windows_linux.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using program::ProgramFolder;
using program::RunningProgram;
using program::wait_until;

// Windows come and go while the tree is walked; a vanished one is not an error here.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

class XServer {
 public:
  XServer() : display_(XOpenDisplay(nullptr)) { XSetErrorHandler(ignore_x_errors); }
  ~XServer() {
    if (display_) XCloseDisplay(display_);
  }
  Display* get() const { return display_; }

  // The top-level window whose _NET_WM_NAME (or WM_NAME) is `title`, if any.
  Window find_window(const std::string& title) {
    Window found = 0;
    search(DefaultRootWindow(display_), title, found);
    return found;
  }

  Window wait_window(const std::string& title, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      if (Window w = find_window(title)) return w;
      std::this_thread::sleep_for(50ms);
    }
    return 0;
  }

  // Number of 32-bit items of a window's _NET_WM_ICON (the icon images and their sizes).
  unsigned long icon_items(Window w) {
    Atom icon = XInternAtom(display_, "_NET_WM_ICON", False);
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, w, icon, 0, 1 << 20, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) != Success) {
      return 0;
    }
    if (data) XFree(data);
    return count;
  }

  void request_close(Window w) { test_support::request_close(display_, w); }

  bool viewable(Window w) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display_, w, &attributes) && attributes.map_state == IsViewable;
  }

  // Whether `upper` is stacked above `lower` among the root window's children.
  bool stacked_above(Window upper, Window lower) {
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return false;
    int upper_at = -1, lower_at = -1;
    for (unsigned int i = 0; i < count; ++i) {
      if (children[i] == upper) upper_at = static_cast<int>(i);
      if (children[i] == lower) lower_at = static_cast<int>(i);
    }
    if (children) XFree(children);
    return upper_at > lower_at && lower_at >= 0;
  }

  std::vector<unsigned long> pixels(Window w) { return test_support::window_pixels(display_, w); }

  // A page that drew shows many colours; a web view without one shows its background alone.
  bool page_drawn(Window w) {
    const auto all = pixels(w);
    return std::set<unsigned long>(all.begin(), all.end()).size() >= 32;
  }

  // Mean brightness (0 to 255) of a window's pixels; -1 when it cannot be read.
  double brightness(Window w) {
    const auto all = pixels(w);
    if (all.empty()) return -1;
    double sum = 0;
    for (unsigned long p : all) sum += (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3.0;
    return sum / static_cast<double>(all.size());
  }

  // A left click at (x, y) of the window, as the user makes it.
  void click(Window w, int x, int y) {
    int root_x = 0, root_y = 0;
    Window child;
    XTranslateCoordinates(display_, w, DefaultRootWindow(display_), x, y, &root_x, &root_y, &child);
    XTestFakeMotionEvent(display_, -1, root_x, root_y, CurrentTime);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XFlush(display_);
  }

  void tab(bool down) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, XK_Tab), down ? True : False, CurrentTime);
    XFlush(display_);
  }

 private:
  std::string title_of(Window w) {
    Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    Atom net_name = XInternAtom(display_, "_NET_WM_NAME", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display_, w, net_name, 0, 256, False, utf8, &type, &format, &count, &after, &data) ==
            Success && data) {
      title.assign(reinterpret_cast<char*>(data), count);
      XFree(data);
    }
    return title;
  }

  void search(Window w, const std::string& title, Window& found) {
    if (found) return;
    if (title_of(w) == title) {
      found = w;
      return;
    }
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, w, &root, &parent, &children, &count)) return;
    for (unsigned int i = 0; i < count && !found; ++i) search(children[i], title, found);
    if (children) XFree(children);
  }

  Display* display_;
};

// The processes among a process's descendants whose name begins with
// `prefix` (the kernel keeps 15 characters of a name).
std::vector<pid_t> descendants_named(pid_t ancestor, const std::string& prefix) {
  std::vector<pid_t> found;
  std::vector<pid_t> frontier{ancestor};
  while (!frontier.empty()) {
    const pid_t parent = frontier.back();
    frontier.pop_back();
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(parent) + "/task", error)) {
      std::istringstream children(program::read_text(task.path() / "children"));
      for (pid_t child; children >> child;) {
        frontier.push_back(child);
        std::string name = program::read_text("/proc/" + std::to_string(child) + "/comm");
        if (name.rfind(prefix, 0) == 0) found.push_back(child);
      }
    }
  }
  return found;
}

std::vector<pid_t> web_processes(pid_t program) { return descendants_named(program, "WebKitWebProces"); }

// A full-screen game window in front, as the game is while it is played.
struct GameWindow {
  test_x11::TestWindow window{0, 0, 1920, 1080, "League of Legends (TM) Client"};
  void bring_to_front() {
    XRaiseWindow(window.display(), window.window());
    window.focus();
  }
};

}  // namespace

TEST(Program, WindowsStartHiddenThenTheMainWindowShowsOnceAndTheHudTakesNoInput) {
  XServer x;
  ASSERT_NE(x.get(), nullptr) << "needs an X display";
  ProgramFolder dir;
  RunningProgram program(dir);
  ASSERT_TRUE(program.started());

  Window main_window = x.wait_window(app::kMainWindowTitle, 20s);
  Window hud = x.wait_window(app::kHudWindowTitle, 5s);
  ASSERT_NE(main_window, 0u);
  ASSERT_NE(hud, 0u);
  EXPECT_TRUE(wait_until([&] { return x.viewable(main_window); }, 10s)) << "main window never shown";
  EXPECT_FALSE(x.viewable(hud)) << "the HUD shows only in game";
  EXPECT_EQ(x.icon_items(main_window), 2u + 48 * 48 + 2u + 16 * 16) << "the logo at 48 and 16 pixels";

  int rectangles = -1, ordering = 0;
  XRectangle* shape = XShapeGetRectangles(x.get(), hud, ShapeInput, &rectangles, &ordering);
  if (shape) XFree(shape);
  EXPECT_EQ(rectangles, 0) << "the HUD must let every click through";

  Window focus = 0;
  int revert = 0;
  XGetInputFocus(x.get(), &focus, &revert);
  EXPECT_NE(focus, hud);

  // Per-user folders, never the shared temporary folder.
  EXPECT_TRUE(fs::exists(dir.root() / "runtime" / "Global_VorlinkTolvyHelper_SingleInstance_v1.lock"));
  EXPECT_TRUE(fs::is_directory(dir.root() / "cache" / app::kWebViewDataFolder));
  EXPECT_FALSE(program.wait_exit(0ms).has_value()) << "the program ended on its own";
}

TEST(Program, ClosingTheMainWindowHidesItAndTheHudIsNeverClosed) {
  XServer x;
  ASSERT_NE(x.get(), nullptr) << "needs an X display";
  ProgramFolder dir;
  RunningProgram program(dir);
  ASSERT_TRUE(program.started());
  Window main_window = x.wait_window(app::kMainWindowTitle, 20s);
  Window hud = x.wait_window(app::kHudWindowTitle, 5s);
  ASSERT_NE(main_window, 0u);
  ASSERT_NE(hud, 0u);
  ASSERT_TRUE(wait_until([&] { return x.viewable(main_window); }, 10s)) << "main window never shown";

  x.request_close(hud);
  x.request_close(main_window);
  EXPECT_TRUE(wait_until([&] { return !x.viewable(main_window); }, 5s)) << "closing hides the main window";
  // Both requests have been handled once the main window is hidden.
  EXPECT_EQ(x.find_window(app::kHudWindowTitle), hud) << "the HUD window must outlive a close request";
  EXPECT_EQ(x.find_window(app::kMainWindowTitle), main_window);
  EXPECT_FALSE(program.wait_exit(0ms).has_value()) << "a close request ended the program";
}

TEST(Program, SecondInstanceAsksTheFirstToShowAndExits) {
  ProgramFolder dir;
  // This test process plays the running copy: it holds the guard and the port.
  const std::string runtime = (dir.root() / "runtime").string();
  const char* old_runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved = old_runtime ? old_runtime : "";
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  ASSERT_EQ(platform::claim_single_instance(app::kSingleInstanceName), platform::InstanceClaim::First);
  if (old_runtime) ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1); else ::unsetenv("XDG_RUNTIME_DIR");

  auto listener = platform::Listener::bind_loopback(app::kWebPanelPort);
  ASSERT_TRUE(listener.ok()) << listener.error();

  RunningProgram second(dir);
  ASSERT_TRUE(second.started());
  auto connection = listener.value().accept();
  ASSERT_TRUE(connection.ok());
  connection.value().set_timeouts(2000ms, 2000ms);
  char buffer[1024];
  auto received = connection.value().receive_some(buffer, sizeof buffer);
  ASSERT_GT(received, 0);
  EXPECT_EQ(std::string(buffer, received).rfind("GET /api/action?cmd=show_window HTTP/1.1\r\n", 0), 0u);
  // Nothing is answered: the second copy gives up on its own (its read limit is 400 ms).
  auto code = second.wait_exit(5000ms);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
}

TEST(Program, SecondInstanceExitsWhenNothingListens) {
  ProgramFolder dir;
  const char* old_runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved = old_runtime ? old_runtime : "";
  ::setenv("XDG_RUNTIME_DIR", (dir.root() / "runtime").c_str(), 1);
  ASSERT_EQ(platform::claim_single_instance(app::kSingleInstanceName), platform::InstanceClaim::First);
  if (old_runtime) ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1); else ::unsetenv("XDG_RUNTIME_DIR");

  RunningProgram second(dir);
  auto code = second.wait_exit(5000ms);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
}

TEST(Program, BrokenSettingsEndTheProgramWithCodeZeroAndALogLine) {
  ProgramFolder dir;
  std::ofstream(dir.root() / "config.json") << "{ \"poll_idle_ms\": 1500.0 }";
  RunningProgram program(dir);
  auto code = program.wait_exit(20s);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
  std::ifstream log(dir.root() / "helper.log");
  std::string line;
  std::getline(log, line);
  EXPECT_NE(line.find("] [错误] 解析配置文件失败: "), std::string::npos) << line;
  // Started from a terminal, the program says why it ends.
  EXPECT_EQ(program.stderr_text(), line + "\n");
}

TEST(Program, WithoutADisplayTheProgramRecordsTheFailureAndEndsWith101) {
  ProgramFolder dir;
  RunningProgram program(dir, {.environment = {}, .unset = {"DISPLAY", "WAYLAND_DISPLAY"}});
  auto code = program.wait_exit(10s);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 101);
  const std::string record = program::read_text(dir.root() / "crash.log");
  EXPECT_NE(record.find(" CRASH at "), std::string::npos) << record;
  EXPECT_NE(record.find(" | 创建主窗口失败: "), std::string::npos) << record;
  // Started from a terminal, the program says why it ends.
  const std::string said = program.stderr_text();
  EXPECT_NE(said.find("] [错误] 创建主窗口失败: "), std::string::npos) << said;
  EXPECT_NE(program.log_text().find("] [错误] 创建主窗口失败: "), std::string::npos) << program.log_text();
}

TEST(Program, FollowsTheFakeClientAndGameFromStartIntoTheGame) {
  program::ProgramScene scene;
  auto vorlink = scene.start();
  ASSERT_TRUE(vorlink->started());

  const auto summary = vorlink->wait_log("软件启动成功 | ");
  ASSERT_TRUE(summary.has_value()) << vorlink->log_text() << vorlink->stderr_text();
  EXPECT_NE(summary->find("] 软件启动成功 | 1920x1080 | 词库="), std::string::npos) << *summary;
  EXPECT_NE(summary->find(" | LCU已连接 (端口 " + scene.client.port_text() + ")"), std::string::npos) << *summary;

  std::string status;
  EXPECT_TRUE(wait_until(
      [&] {
        status = program::panel_get("/api/status").body;
        return status.find(R"("lcu_status":"已检测到客户端")") != std::string::npos;
      },
      15s))
      << status;

  scene.start_game();
  EXPECT_TRUE(wait_until(
      [&] {
        status = program::panel_get("/api/status").body;
        return status.find(R"("status_text":"对局中 - )") != std::string::npos;
      },
      15s))
      << status;
  EXPECT_TRUE(vorlink->wait_log("[对局开始] 模式=", 5s)) << vorlink->log_text();
  ASSERT_TRUE(vorlink->running()) << "the program ended on its own";

  EXPECT_EQ(vorlink->quit_through_tray(), 0) << vorlink->log_text();
  EXPECT_TRUE(vorlink->wait_log("] 助手正常退出", 0ms)) << vorlink->log_text();
}

// The client quits while the program runs (its lockfile left behind, as after
// a crash): About, the diagnostics and a search say so.
TEST(Program, WhenTheClientGoesTheStatusTheDiagnosticsAndASearchSaySo) {
  program::ProgramScene scene;
  auto vorlink = scene.start();
  ASSERT_TRUE(vorlink->wait_log("软件启动成功 | ")) << vorlink->log_text() << vorlink->stderr_text();
  std::string status;
  ASSERT_TRUE(wait_until(
      [&] {
        status = program::panel_get("/api/status").body;
        return status.find(R"("lcu_status":"已检测到客户端")") != std::string::npos;
      },
      15s))
      << status;

  scene.client.server().stop();
  EXPECT_TRUE(wait_until(
      [&] {
        status = program::panel_get("/api/status").body;
        return status.find(R"("lcu_status":"未检测到客户端")") != std::string::npos;
      },
      10s))
      << status;
  const std::string diagnostics = program::panel_get("/api/diagnostics").body;
  EXPECT_NE(diagnostics.find("\nLOL 客户端状态: 未检测到客户端\n"), std::string::npos) << diagnostics;
  const std::string search = program::panel_get("/api/lookup?name=%E7%94%B2%23123", 10s).body;
  EXPECT_EQ(search, R"({"error":"未连接到 LOL 客户端，请先登录游戏并以管理员运行助手","ok":false})");
  EXPECT_EQ(vorlink->quit_through_tray(), 0) << vorlink->log_text();
}

// Any local process can answer on the game's port. Texts in its document
// meant to start lines of their own (with a forged time) stay inside their
// line: in helper.log, in the status and in the diagnostics report.
TEST(Program, TextsFromTheGameCannotForgeLogLines) {
  program::ProgramScene scene;
  auto vorlink = scene.start();
  ASSERT_TRUE(vorlink->started());
  ASSERT_TRUE(vorlink->wait_log("软件启动成功 | ")) << vorlink->log_text() << vorlink->stderr_text();

  scene.start_game(R"({"activePlayer":{"riotId":"Me#CN1"},
      "allPlayers":[{"riotId":"Me#CN1","championName":"Ahri\n[1799999999] FORGED champion\r\n","team":"ORDER"},
                    {"riotId":"Foe#CN1","championName":"Zed\u2028[1799999999] FORGED enemy","team":"CHAOS"}],
      "gameData":{"gameMode":"KIWI\n[1799999999] FORGED mode\u0085[1799999999] FORGED again"}})");
  const auto started = vorlink->wait_log("[对局开始] 模式=", 15s);
  ASSERT_TRUE(started.has_value()) << vorlink->log_text();
  EXPECT_NE(started->find("模式=KIWI [1799999999] FORGED mode [1799999999] FORGED again 英雄=Ahri [1799999999] FORGED"),
            std::string::npos)
      << *started;

  std::string status;
  EXPECT_TRUE(wait_until(
      [&] {
        status = program::panel_get("/api/status").body;
        return status.find(R"("status_text":"对局中 - Ahri [1799999999] FORGED champion  ")") != std::string::npos;
      },
      15s))
      << status;
  EXPECT_NE(status.find(R"("current_champion":"Ahri [1799999999] FORGED champion  ")"), std::string::npos) << status;

  const std::string report = program::panel_get("/api/diagnostics").body;
  EXPECT_NE(report.find("[对局开始] 模式=KIWI"), std::string::npos) << report;
  for (const std::string& text : {vorlink->log_text(), report}) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_FALSE(line.starts_with("[1799999999]")) << "a forged line: " << line;
      EXPECT_EQ(line.find('\r'), std::string::npos) << line;
    }
  }
  EXPECT_EQ(vorlink->quit_through_tray(), 0) << vorlink->log_text();
}

TEST(Program, TheTrayMenuShowsTheWorkersStateAndItsChoicesReachTheWorker) {
  program::ProgramScene scene;
  auto vorlink = scene.start();
  ASSERT_TRUE(vorlink->wait_log("软件启动成功 | ")) << vorlink->log_text() << vorlink->stderr_text();
  // No tray host on the private bus: the icon is exported all the same, and one line says it is not shown.
  EXPECT_TRUE(vorlink->wait_log("] [托盘] ", 0ms)) << vorlink->log_text();

  std::vector<std::string> labels;
  EXPECT_TRUE(wait_until(
      [&] {
        labels = vorlink->tray_menu_labels();
        return !labels.empty() && labels[0].rfind("状态: 待机中", 0) == 0;
      },
      15s))
      << (labels.empty() ? "no menu" : labels[0]);
  EXPECT_EQ(labels.back(), "退出助手");

  // A toggle chosen in the menu is handled by the worker: saved, and shown by the panel and the menu.
  ASSERT_TRUE(vorlink->choose_tray_item("选人阶段备战席胜率榜"));
  std::string status;
  EXPECT_TRUE(wait_until(
      [&] {
        status = program::panel_get("/api/status").body;
        return status.find(R"("show_bench":false)") != std::string::npos;
      },
      10s))
      << status;
  EXPECT_NE(program::read_text(scene.folder.config_path()).find(R"("show_champ_select_bench": false)"),
            std::string::npos);

  EXPECT_EQ(vorlink->quit_through_tray(), 0) << vorlink->log_text();
}

TEST(Program, WithoutASessionBusTheProgramRunsWithoutAnIconAndSaysSo) {
  program::ProgramScene scene;
  auto vorlink = scene.start({.environment = {}, .unset = {}, .session_bus = false});
  ASSERT_TRUE(vorlink->wait_log("软件启动成功 | ")) << vorlink->log_text() << vorlink->stderr_text();
  EXPECT_TRUE(vorlink->wait_log("] [托盘] 没有会话总线，不显示托盘图标: ", 0ms)) << vorlink->log_text();
  EXPECT_TRUE(vorlink->running());
}

// No window manager here: the HUD must keep itself above a game that raises itself.
TEST(Program, TheHudShownOnTabStaysAboveAGameThatRaisesItself) {
  XServer x;
  ASSERT_NE(x.get(), nullptr) << "needs an X display";
  program::ProgramScene scene;
  GameWindow game;
  auto vorlink = scene.start();
  ASSERT_TRUE(vorlink->wait_log("软件启动成功 | ")) << vorlink->log_text() << vorlink->stderr_text();
  Window main_window = x.wait_window(app::kMainWindowTitle, 20s);
  Window hud = x.wait_window(app::kHudWindowTitle, 5s);
  ASSERT_NE(hud, 0u);
  // The main window shows itself once after the start; the player then goes back to the game.
  ASSERT_TRUE(wait_until([&] { return x.viewable(main_window); }, 20s));
  game.bring_to_front();
  scene.start_game(program::game_with_a_guide());
  ASSERT_TRUE(vorlink->wait_log("[对局开始] 模式=")) << vorlink->log_text();

  x.tab(true);
  ASSERT_TRUE(wait_until([&] { return x.viewable(hud); }, 5s)) << "Tab held in game shows the HUD\n"
                                                                  << vorlink->log_text();
  EXPECT_TRUE(wait_until([&] { return x.stacked_above(hud, game.window.window()); }, 2s));
  for (int round = 0; round < 10; ++round) {
    game.bring_to_front();
    EXPECT_TRUE(wait_until([&] { return x.stacked_above(hud, game.window.window()); }, 2s))
        << "the game raised itself over the HUD (round " << round << ")";
  }
  x.tab(false);
  EXPECT_TRUE(wait_until([&] { return !x.viewable(hud); }, 5s)) << "releasing Tab hides the HUD";
  EXPECT_TRUE(vorlink->running());
}

// A web view, and with it the web process, lives only while its window can be
// seen: the main window's page goes 30 s after the window is hidden and comes
// back, as the user left it, when the window is shown again; the HUD's page
// lives from its first show in a game to the game's end.
TEST(Program, WebPagesLiveOnlyWhileTheirWindowsCanBeSeen) {
  XServer x;
  ASSERT_NE(x.get(), nullptr) << "needs an X display";
  program::ProgramScene scene;
  GameWindow game;
  auto vorlink = scene.start();
  ASSERT_TRUE(vorlink->wait_log("软件启动成功 | ")) << vorlink->log_text() << vorlink->stderr_text();
  Window main_window = x.wait_window(app::kMainWindowTitle, 20s);
  Window hud = x.wait_window(app::kHudWindowTitle, 5s);
  ASSERT_NE(hud, 0u);
  ASSERT_TRUE(wait_until([&] { return x.viewable(main_window) && x.page_drawn(main_window); }, 60s))
      << "the main page never drew";
  EXPECT_FALSE(web_processes(vorlink->pid()).empty());

  // The dark theme, chosen in the side bar, is kept by the page itself.
  const double light = x.brightness(main_window);
  x.click(main_window, 45, 381);
  ASSERT_TRUE(wait_until([&] { return x.brightness(main_window) < light / 2; }, 10s))
      << "the dark theme did not take (brightness " << x.brightness(main_window) << " of " << light << ")";

  x.request_close(main_window);
  ASSERT_TRUE(wait_until([&] { return !x.viewable(main_window); }, 5s));
  const auto hidden_at = Clock::now();
  ASSERT_TRUE(wait_until([&] { return web_processes(vorlink->pid()).empty(); }, 60s))
      << "the hidden main window kept its web process";
  EXPECT_GE(Clock::now() - hidden_at, 25s) << "a window closed a moment ago keeps its page for a quick reopen";
  EXPECT_TRUE(wait_until([&] { return descendants_named(vorlink->pid(), "WebKit").empty(); }, 5s))
      << "with no page left, no WebKit helper process is left either";

  // In game: the HUD's page is made when Tab first shows it, and goes with the game.
  game.bring_to_front();
  scene.start_game(program::game_with_a_guide());
  ASSERT_TRUE(vorlink->wait_log("[对局开始] 模式=")) << vorlink->log_text();
  EXPECT_TRUE(web_processes(vorlink->pid()).empty()) << "no page before the HUD is shown";
  x.tab(true);
  EXPECT_TRUE(wait_until([&] { return x.viewable(hud) && !web_processes(vorlink->pid()).empty(); }, 10s))
      << "Tab shows the HUD with its page";
  x.tab(false);
  ASSERT_TRUE(wait_until([&] { return !x.viewable(hud); }, 5s));
  std::this_thread::sleep_for(1s);
  EXPECT_FALSE(web_processes(vorlink->pid()).empty()) << "a hidden HUD keeps its page until the game ends";
  scene.end_game();
  ASSERT_TRUE(vorlink->wait_log("[对局结束] 返回待机")) << vorlink->log_text();
  EXPECT_TRUE(wait_until([&] { return web_processes(vorlink->pid()).empty(); }, 10s))
      << "the HUD's page outlived the game";

  // The second copy's request shows the window again, drawn in the theme the page kept.
  RunningProgram second(scene.folder);
  ASSERT_TRUE(second.started());
  EXPECT_EQ(second.wait_exit(10s), std::optional<int>(0));
  ASSERT_TRUE(wait_until([&] { return x.viewable(main_window) && x.page_drawn(main_window); }, 30s))
      << "the main page was not drawn again";
  EXPECT_FALSE(web_processes(vorlink->pid()).empty());
  std::this_thread::sleep_for(2s);  // the page's stored theme is applied as it starts
  EXPECT_LT(x.brightness(main_window), light / 2) << "the page forgot its theme";
  EXPECT_TRUE(vorlink->running());
}
