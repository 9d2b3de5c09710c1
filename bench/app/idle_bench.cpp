// What the idle program costs a player: the PSS of the program and of every
// process it started (its web views' helpers) together, and their CPU share of
// one core, over a window of seconds, with the main window shown and hidden
// (closed to the tray, its page let go), first with no game client running,
// then with a fake client in the lobby, then in a game with no augment choice
// on screen. Also the time from a show request (the tray's or a second copy's)
// to the main page drawn. Each figure is printed beside its target.
//
// usage: idle_bench [seconds]   (inside an isolated network and an X server: see idle.sh)

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/program_harness.h"
#include "app/window_facts.h"
#include "support/x11_windows_linux.h"
// Xlib's macros must come after the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr double kHiddenPssTargetMb = 100;
constexpr double kHiddenCpuTarget = 0.1;
constexpr double kShownPssTargetMb = 250;
constexpr double kInGamePssTargetMb = 200;
constexpr double kInGameCpuTarget = 0.5;
constexpr double kReopenTargetMs = 500;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// ---------- the program's processes ----------

std::vector<pid_t> family(pid_t program) {
  std::vector<pid_t> all{program};
  for (size_t i = 0; i < all.size(); ++i) {
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(all[i]) + "/task", error)) {
      std::istringstream children(program::read_text(task.path() / "children"));
      for (pid_t child; children >> child;) all.push_back(child);
    }
  }
  return all;
}

std::string name_of(pid_t pid) {
  std::string name = program::read_text("/proc/" + std::to_string(pid) + "/comm");
  while (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

// utime + stime in clock ticks; nothing once the process is gone.
std::optional<long long> cpu_ticks(pid_t pid) {
  const std::string stat = program::read_text("/proc/" + std::to_string(pid) + "/stat");
  const size_t after_name = stat.rfind(')');
  if (after_name == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(after_name + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::atoll(field.c_str());
    if (i == 15) stime = std::atoll(field.c_str());
  }
  return utime + stime;
}

struct Memory {
  double pss_mb = 0;
  // Pages no other process maps. Like PSS, it moves with the other processes
  // that map the same libraries: once the web processes end, the library
  // pages the program shared with them count wholly to it, so its PSS and USS
  // rise while nothing new is resident. RSS and the anonymous pages show that.
  double uss_mb = 0;
  double rss_mb = 0;
  double anonymous_mb = 0;
};

double kilobytes_in_mb(const std::string& line) { return std::atof(line.c_str() + line.find(':') + 1) / 1024.0; }

Memory memory_of(pid_t pid) {
  Memory memory;
  std::istringstream lines(program::read_text("/proc/" + std::to_string(pid) + "/smaps_rollup"));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Pss:", 0) == 0) memory.pss_mb = kilobytes_in_mb(line);
    if (line.rfind("Rss:", 0) == 0) memory.rss_mb = kilobytes_in_mb(line);
    if (line.rfind("Anonymous:", 0) == 0) memory.anonymous_mb = kilobytes_in_mb(line);
    if (line.rfind("Private_Clean:", 0) == 0 || line.rfind("Private_Dirty:", 0) == 0) {
      memory.uss_mb += kilobytes_in_mb(line);
    }
  }
  return memory;
}

int web_process_count(pid_t program) {
  int n = 0;
  for (pid_t pid : family(program)) n += name_of(pid).rfind("WebKitWebProces", 0) == 0;
  return n;
}

struct Cost {
  double pss_mb = 0;
  double uss_mb = 0;
  double cpu_percent = 0;
  std::string breakdown;  // "vorlink 61.2 MB (USS 40.1, RSS 98.0, anonymous 20.3) 0.050 %, ..."
  std::string threads;    // the program's own threads that used the CPU: "hotkeys 0.367 %, ..."
};

// The program's threads by name ("hotkeys", "backend", ...) with their CPU ticks so far.
std::map<std::string, long long> thread_ticks(pid_t program) {
  std::map<std::string, long long> ticks;
  std::error_code error;
  const std::string tasks = "/proc/" + std::to_string(program) + "/task";
  for (const auto& task : fs::directory_iterator(tasks, error)) {
    std::string name = program::read_text(task.path() / "comm");
    while (!name.empty() && name.back() == '\n') name.pop_back();
    const std::string stat = program::read_text(task.path() / "stat");
    if (stat.empty()) continue;
    const size_t after_name = stat.rfind(')');
    std::istringstream fields(stat.substr(after_name + 2));
    std::string field;
    long long used = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14 || i == 15) used += std::atoll(field.c_str());
    }
    ticks[name] += used;
  }
  return ticks;
}

// The family's PSS at the end of the window and its CPU share over it.
Cost measure(pid_t program, int seconds) {
  std::map<pid_t, long long> before;
  for (pid_t pid : family(program)) before[pid] = cpu_ticks(pid).value_or(0);
  const auto threads_before = thread_ticks(program);
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double ticks_per_second = static_cast<double>(sysconf(_SC_CLK_TCK));
  Cost cost;
  char part[160];
  for (const auto& [name, ticks] : thread_ticks(program)) {
    const auto was = threads_before.find(name);
    const long long used = ticks - (was == threads_before.end() ? 0 : was->second);
    if (used <= 0) continue;
    std::snprintf(part, sizeof part, "%s%s %.3f %%", cost.threads.empty() ? "" : ", ", name.c_str(),
                  100.0 * static_cast<double>(used) / ticks_per_second / seconds);
    cost.threads += part;
  }
  for (pid_t pid : family(program)) {
    const auto now = cpu_ticks(pid);
    if (!now) continue;
    const auto was = before.find(pid);
    const long long used = *now - (was == before.end() ? 0 : was->second);
    const double cpu = 100.0 * static_cast<double>(used) / ticks_per_second / seconds;
    const Memory memory = memory_of(pid);
    cost.pss_mb += memory.pss_mb;
    cost.uss_mb += memory.uss_mb;
    cost.cpu_percent += cpu;
    std::snprintf(part, sizeof part, "%s%s %.1f MB (USS %.1f, RSS %.1f, anonymous %.1f) %.3f %%",
                  cost.breakdown.empty() ? "" : ", ", name_of(pid).c_str(), memory.pss_mb, memory.uss_mb,
                  memory.rss_mb, memory.anonymous_mb, cpu);
    cost.breakdown += part;
  }
  return cost;
}

// ---------- the windows ----------

class Desk {
 public:
  Desk() : display_(XOpenDisplay(nullptr)) {
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~Desk() {
    if (display_) XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }

  Window find(const std::string& title) {
    return test_support::find_window_titled(display_, DefaultRootWindow(display_), title);
  }

  bool viewable(Window w) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display_, w, &attributes) && attributes.map_state == IsViewable;
  }

  // A drawn page shows many colours; a view without one its background alone.
  bool page_drawn(Window w) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, w, &attributes) || attributes.map_state != IsViewable) return false;
    XImage* image = XGetImage(display_, w, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image) return false;
    std::set<unsigned long> colours;
    for (int y = 0; y < image->height; y += 4)
      for (int x = 0; x < image->width; x += 4) colours.insert(XGetPixel(image, x, y));
    XDestroyImage(image);
    return colours.size() >= 32;
  }

  void request_close(Window w) { test_support::request_close(display_, w); }

 private:
  Display* display_;
};

// ---------- the report ----------

void print_cost(const std::string& label, const Cost& cost, double pss_target, std::optional<double> cpu_target) {
  std::printf("%-36s %7.1f MB (target <= %3.0f %s)  %6.3f %% of one core", label.c_str(), cost.pss_mb, pss_target,
              cost.pss_mb <= pss_target ? "ok  " : "OVER", cost.cpu_percent);
  if (cpu_target) {
    std::printf(" (target <= %.1f %s)", *cpu_target, cost.cpu_percent <= *cpu_target ? "ok" : "OVER");
  }
  std::printf("  | load %s\n    USS %.1f MB: %s\n    vorlink's threads: %s\n", load_average().c_str(), cost.uss_mb,
              cost.breakdown.c_str(), cost.threads.empty() ? "none" : cost.threads.c_str());
  std::fflush(stdout);
}

void print_reopen(const std::string& label, std::optional<double> elapsed_ms) {
  if (!elapsed_ms) {
    std::printf("%-36s not drawn within 10 s  | load %s\n", label.c_str(), load_average().c_str());
  } else {
    std::printf("%-36s %7.0f ms (target < %.0f %s)  | load %s\n", label.c_str(), *elapsed_ms, kReopenTargetMs,
                *elapsed_ms < kReopenTargetMs ? "ok" : "OVER", load_average().c_str());
  }
  std::fflush(stdout);
}

// One program run through its states: shown, hidden (its page let go), and
// the reopen from the tray's request, page let go and page still kept.
struct Run {
  program::RunningProgram& vorlink;
  Desk& screen;
  int seconds;
  Window main_window = 0;

  bool start() {
    if (!vorlink.started() || !vorlink.wait_log("软件启动成功 | ", 30s)) {
      std::fprintf(stderr, "the program did not start:\n%s\n", vorlink.log_text().c_str());
      return false;
    }
    program::wait_until([&] { return (main_window = screen.find(app::kMainWindowTitle)) != 0; }, 20s);
    if (!program::wait_until([&] { return screen.page_drawn(main_window); }, 90s)) {
      std::fprintf(stderr, "the main page was never drawn\n");
      return false;
    }
    std::this_thread::sleep_for(10s);  // the first checks and page polls settle
    return true;
  }

  // Closes the main window and waits until its page (and web process) is gone.
  void hide() {
    screen.request_close(main_window);
    program::wait_until([&] { return !screen.viewable(main_window); }, 5s);
    if (!program::wait_until([&] { return web_process_count(vorlink.pid()) == 0; }, 60s)) {
      std::printf("    (the hidden window kept a web process past 60 s)\n");
    }
    std::this_thread::sleep_for(5s);
  }

  // From the show request a second copy sends to the page drawn.
  std::optional<double> reopen() {
    const auto asked = Clock::now();
    program::panel_get("/api/action?cmd=show_window");
    std::optional<double> elapsed;
    if (program::wait_until([&] { return screen.page_drawn(main_window); }, 10s)) elapsed = ms(Clock::now() - asked);
    return elapsed;
  }

  void states(const std::string& label) {
    print_cost(label + ", window shown", measure(vorlink.pid(), seconds), kShownPssTargetMb, std::nullopt);
    hide();
    print_cost(label + ", window hidden", measure(vorlink.pid(), seconds), kHiddenPssTargetMb, kHiddenCpuTarget);
    print_reopen(label + ", reopen (page let go)", reopen());
    std::this_thread::sleep_for(3s);
    screen.request_close(main_window);
    program::wait_until([&] { return !screen.viewable(main_window); }, 5s);
    std::this_thread::sleep_for(2s);
    print_reopen(label + ", reopen (page kept)", reopen());
  }
};

// The shipped value of a setting, as JSON text.
std::string shipped_setting(const std::string& key) {
  auto shipped = nlohmann::json::parse(program::read_text(std::string(VORLINK_SOURCE_DIR) + "/resources/config.json"));
  return shipped.at(key).dump();
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
  Desk screen;
  if (!screen.ok()) {
    std::fprintf(stderr, "needs an X display\n");
    return 1;
  }
  if (!program::network_isolation_error().empty()) {
    std::printf("(sharing the machine's network: %s)\n", program::network_isolation_error().c_str());
  }
  std::printf("over %d s per figure; PSS and CPU of the program and every process it started\n", seconds);

  {
    program::ProgramFolder folder;
    program::RunningProgram vorlink(folder);
    Run run{vorlink, screen, seconds};
    if (!run.start()) return 1;
    run.states("no client");
  }

  program::ProgramScene scene;
  // The scene polls the client faster for its tests; a player has the shipped pace.
  scene.folder.set_setting("poll_idle_ms", shipped_setting("poll_idle_ms"));
  auto vorlink = scene.start();
  Run run{*vorlink, screen, seconds};
  if (!run.start()) return 1;
  run.states("lobby");

  scene.start_game();
  if (!vorlink->wait_log("[对局开始] 模式=", 30s)) {
    std::fprintf(stderr, "the game was not seen:\n%s\n", vorlink->log_text().c_str());
    return 1;
  }
  if (screen.viewable(run.main_window)) run.hide();
  std::this_thread::sleep_for(5s);  // the recogniser loads at the game's start
  print_cost("in game, no choice, window hidden", measure(vorlink->pid(), seconds), kInGamePssTargetMb,
             kInGameCpuTarget);
  return 0;
}
