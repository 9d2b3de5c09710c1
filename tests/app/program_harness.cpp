/*
 * Runs the built program as a child process and watches it from outside, through its log, its tray
 * menu and its panel port. Before main, the test process moves into a network namespace of its
 * own, so the fixed ports can be bound there. ProgramScene then puts the relay on the game's port
 * and writes the settings, and start() forks a child that reports a failed step over a pipe or
 * becomes the program. The folder, the session bus and the optional machine files belong to one
 * run and must be ready before the fork. Waiting is done by polling against a steady-clock
 * deadline, and stopping goes from the tray item to SIGTERM to SIGKILL.
 */
#include "app/program_harness.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include <curl/curl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/window_facts.h"
#include "platform/socket.h"
#include "support/dbus_menu_linux.h"

// POSIX leaves this declaration to the program. The bus daemon gets it as it stands, while
// environment() filters it for the program.
extern char** environ;

namespace program {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// ---- the test process's own network ----

namespace {

// Set in every process of the tests that already has its network of its own
// (a test program started again by a test shares its parent's).
constexpr const char* kOwnNetworkVariable = "VORLINK_TEST_OWN_NETWORK";

// A static inside a function is built at its first use. isolate_network() runs before main,
// possibly before this file's namespace-scope objects exist, so a plain global could still be
// unbuilt when the text is assigned.
std::string& network_error_text() {
  static std::string text;
  return text;
}

// The kernel takes an id map in one write and refuses a second, so a short write counts as failure
// and is not continued.
bool write_proc_file(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

// The loopback interface of a new network namespace is down.
bool bring_loopback_up() {
  // The socket sends nothing; it is just a handle through which the interface ioctls reach this
  // namespace.
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  // The present flags are read first, so the second ioctl adds UP and RUNNING to them and clears
  // nothing. The name keeps its terminating zero because the request was zeroed and at most
  // IFNAMSIZ - 1 bytes are copied.
  bool ok = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
  request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP | IFF_RUNNING);
  ok = ok && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
  ::close(fd);
  return ok;
}

constexpr const char* kX11SocketFolder = "/tmp/.X11-unix";

// Empty until keep_own_x11_socket() has made the folder; the removal below takes empty as nothing
// to do.
std::string& private_x11_folder() {
  static std::string path;
  return path;
}

// Can run twice, once when keeping the socket failed and again at exit. The second time the folder
// is gone, which remove_all does not treat as an error.
void remove_private_x11_folder() {
  const std::string& folder = private_x11_folder();
  if (folder.empty()) return;
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

// Away from the machine's network an X client reaches its server only by the
// socket file in /tmp/.X11-unix, and an X server choosing its display on the
// machine's network may unlink that file (it probes a display by binding both
// names and gives up the one whose abstract name is taken). So the test sees
// a folder of its own there, holding a link to its own server's socket; X
// servers the tests start themselves put their sockets in it too.
std::string keep_own_x11_socket() {
  // Returns the empty text, meaning no failure, when DISPLAY is unset or names a host, since there
  // is no local socket file to keep. For ":99.0" the number is "99" and the socket is X99.
  const char* display = std::getenv("DISPLAY");
  if (!display || display[0] != ':') return {};
  const std::string number(display + 1, std::strcspn(display + 1, "."));
  char folder[] = "/tmp/vorlink-x11-XXXXXX";
  if (!::mkdtemp(folder)) return std::string("mkdtemp: ") + std::strerror(errno);
  // Assigning here builds the static before atexit registers the handler. Exit work runs in
  // reverse order, so the path is still alive when the handler reads it.
  private_x11_folder() = folder;
  std::atexit(remove_private_x11_folder);
  const std::string socket = std::string(kX11SocketFolder) + "/X" + number;
  // The hard link must be made before the mount, which hides the original socket's path. It stays
  // usable afterwards because it names the same socket.
  if (::link(socket.c_str(), (std::string(folder) + "/X" + number).c_str()) != 0) {
    return "linking " + socket + ": " + std::strerror(errno);
  }
  // The private folder now appears at the usual path, in this process's mount namespace and in
  // those of its later children.
  if (::mount(folder, kX11SocketFolder, nullptr, MS_BIND, nullptr) != 0) {
    return std::string("binding a folder over ") + kX11SocketFolder + ": " + std::strerror(errno);
  }
  return {};
}

// The empty text, or what failed.
std::string enter_own_network() {
  // A map line is inside id, outside id, count: user 1000 gives "1000 1000 1". The ids are read
  // before unshare, because until a map is written the new namespace shows the overflow id
  // instead.
  const std::string uid_map = std::to_string(::getuid()) + " " + std::to_string(::getuid()) + " 1\n";
  const std::string gid_map = std::to_string(::getgid()) + " " + std::to_string(::getgid()) + " 1\n";
  // Only a process with a single thread may enter a new user namespace.
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNET | CLONE_NEWNS) != 0) {
    return std::string("unshare(CLONE_NEWUSER | CLONE_NEWNET | CLONE_NEWNS): ") + std::strerror(errno);
  }
  // Our own ids mapped onto themselves: files, the session bus and the X
  // server see the same user as before.
  if (!write_proc_file("/proc/self/setgroups", "deny")) return std::string("/proc/self/setgroups: ") + std::strerror(errno);
  if (!write_proc_file("/proc/self/uid_map", uid_map)) return std::string("/proc/self/uid_map: ") + std::strerror(errno);
  // An unprivileged process may write its gid map only after setgroups has been denied, hence the
  // order of these three writes.
  if (!write_proc_file("/proc/self/gid_map", gid_map)) return std::string("/proc/self/gid_map: ") + std::strerror(errno);
  if (!bring_loopback_up()) return std::string("bringing up lo: ") + std::strerror(errno);
  // Our mounts stay ours: nothing propagates back to the machine.
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return std::string("making the mounts private: ") + std::strerror(errno);
  }
  return {};
}

// The program binds the panel's fixed port 17320 and asks the game on its
// fixed 2999, which a running game or copy of the program holds on a
// developer's machine. So every test program linking this file moves, before
// main and before any thread or socket exists, into a network namespace of
// its own with only the loopback interface (and a mount namespace, for the
// X socket folder below); the fakes, the session bus and the program all
// live in it. Where the kernel refuses, the tests run on the
// machine's network as they would without this, and say so once.
__attribute__((constructor)) void isolate_network() {
  // The variable is inherited, so a test program started by a test stays in its parent's
  // namespace, where the fakes listen, and does not make an empty one.
  if (std::getenv(kOwnNetworkVariable)) return;
  network_error_text() = enter_own_network();
  if (network_error_text().empty()) {
    ::setenv(kOwnNetworkVariable, "1", 1);
    // Losing the X socket does not undo the network namespace: the message is printed, the
    // half-made folder is removed and network_error_text() stays empty.
    if (const std::string x11 = keep_own_x11_socket(); !x11.empty()) {
      remove_private_x11_folder();
      std::fprintf(stderr, "program tests: the X server's socket is not kept for them (%s)\n", x11.c_str());
    }
  } else {
    std::fprintf(stderr,
                 "program tests: no network namespace of their own (%s); they use the machine's ports 2999 and "
                 "17320 and fail while another process holds them\n",
                 network_error_text().c_str());
  }
}

}  // namespace

// Empty both when this process made its namespace and when it inherited one; otherwise it names
// the step that failed.
const std::string& network_isolation_error() { return network_error_text(); }

// The condition is asked at least once, even with a limit of zero, and once more after the
// deadline, so a change during the last sleep still counts. A slow condition can run past the
// limit, as it is not interrupted.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return condition();
}

// A file that does not exist reads as the empty text, so callers can poll a log before the program
// has created it.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Asks libcurl for its default bundle, the path it uses when a request sets none. Empty when there
// is no such path or curl cannot start.
std::string system_ca_bundle() {
  std::string path;
  if (CURL* probe = curl_easy_init()) {
    char* bundle = nullptr;
    // The string belongs to the curl handle and must be copied before the cleanup below.
    if (curl_easy_getinfo(probe, CURLINFO_CAINFO, &bundle) == CURLE_OK && bundle) path = bundle;
    curl_easy_cleanup(probe);
  }
  return path;
}

// ---- ProgramFolder ----

ProgramFolder::ProgramFolder() {
  // The process id separates test programs running at the same time, the counter separates folders
  // within one process.
  static std::atomic<int> counter{0};
  root_ = fs::temp_directory_path() /
          ("vorlink-program-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  // Process ids come round again, so a folder of this name may be left from an earlier run.
  fs::remove_all(root_);
  for (const char* sub : {"runtime", "cache", "config", "share"}) fs::create_directories(root_ / sub);
  // A runtime directory has to be accessible to its owner alone; clients may refuse one with wider
  // permissions.
  fs::permissions(root_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  // Settings and data are copies, so a test can change them without touching the source tree.
  fs::copy(fs::path(VORLINK_SOURCE_DIR) / "resources" / "config.json", root_ / "config.json");
  fs::copy(fs::path(VORLINK_SOURCE_DIR) / "data", root_ / "data", fs::copy_options::recursive);
}

// The web view's helper processes outlive a killed program for a moment and
// may still be writing their caches here: try again, never throw.
ProgramFolder::~ProgramFolder() {
  std::error_code ignored;
  // A hundred tries 20 ms apart, about two seconds in all; after that the folder is left behind.
  for (int attempt = 0; attempt < 100 && fs::exists(root_, ignored); ++attempt) {
    fs::remove_all(root_, ignored);
    if (!fs::exists(root_, ignored)) break;
    std::this_thread::sleep_for(20ms);
  }
}

// Edits the text in place, which keeps the rest of the file byte for byte. The new value must be
// finished JSON: 200 for a number, but a string brings its own quotes. Must be called before the
// program reads its settings.
void ProgramFolder::set_setting(const std::string& key, const std::string& json_value) const {
  std::string text = read_text(config_path());
  const std::string marker = "\"" + key + "\": ";
  const size_t at = text.find(marker);
  if (at == std::string::npos) throw std::runtime_error("config.json has no setting " + key);
  const size_t start = at + marker.size();
  // The old value is taken to end at the first comma or newline, which suits a number, a flag or a
  // string without a comma. With "poll_idle_ms": 1000, just the 1000 is replaced and the comma
  // stays.
  const size_t end = text.find_first_of(",\n", start);
  text.replace(start, end - start, json_value);
  std::ofstream(config_path(), std::ios::binary | std::ios::trunc) << text;
}

std::vector<std::string> ProgramFolder::environment() const {
  const std::vector<std::pair<std::string, fs::path>> own = {{"XDG_RUNTIME_DIR", root_ / "runtime"},
                                                             {"XDG_CACHE_HOME", root_ / "cache"},
                                                             {"XDG_CONFIG_HOME", root_ / "config"},
                                                             {"XDG_DATA_HOME", root_ / "share"}};
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    bool replaced = false;
    // Comparing with the "=" included keeps a longer variable that merely starts with one of these
    // names.
    for (const auto& [name, value] : own) replaced = replaced || text.rfind(name + "=", 0) == 0;
    if (!replaced) env.push_back(text);
  }
  for (const auto& [name, value] : own) env.push_back(name + "=" + value.string());
  // No accessibility bus to start for the program's windows.
  env.push_back("NO_AT_BRIDGE=1");
  return env;
}

// ---- SessionBus ----

SessionBus::SessionBus() {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return;
  std::string exe = "dbus-daemon";
  std::vector<std::string> args = {exe, "--session", "--nofork", "--nopidfile", "--print-address=1"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The duplicate on descriptor 1 survives exec, while both original pipe ends are close-on-exec
  // and vanish from the daemon.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  if (posix_spawnp(&pid_, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  // The daemon prints its address once it listens.
  std::string text;
  pollfd readable{out[0], POLLIN, 0};
  const auto deadline = Clock::now() + 10s;
  while (pid_ > 0 && text.find('\n') == std::string::npos && Clock::now() < deadline) {
    // Waking every 100 ms lets the loop look at the deadline even if the daemon prints nothing.
    if (::poll(&readable, 1, 100) <= 0) continue;
    char buffer[512];
    const ssize_t got = ::read(out[0], buffer, sizeof buffer);
    // The parent has closed its write end, so a daemon that exits early shows up here as end of
    // file and does not cost the full ten seconds.
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  ::close(out[0]);
  // An address is accepted only with its newline; a half-received one would send clients to a
  // wrong place.
  if (const size_t end = text.find('\n'); end != std::string::npos) address_ = text.substr(0, end);
}

SessionBus::~SessionBus() {
  // kill() with -1 or 0 would signal whole sets of processes, so a failed spawn must stop here.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

// ---- the tray menu as a host sees it ----

namespace {

constexpr const char* kItemPath = "/org/ayatana/NotificationItem/vorlink_tolvy_helper";
// Compared with the row labels for equality, so it must match the program's menu text exactly.
constexpr const char* kQuitLabel = "退出助手";

// A connection of the test's own to the program's bus; closed with the object.
class HostConnection {
 public:
  // On an empty address or a failed connection connection_ stays null, and call() then answers
  // null, so a host without a bus simply finds no menu.
  explicit HostConnection(const std::string& address) {
    if (address.empty()) return;
    connection_ = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
  }
  ~HostConnection() {
    if (!connection_) return;
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }
  HostConnection(const HostConnection&) = delete;
  HostConnection& operator=(const HostConnection&) = delete;

  // The reply, or null on any error.
  GVariant* call(const std::string& name, const char* path, const char* interface, const char* method,
                 GVariant* parameters, const GVariantType* reply_type) const {
    if (!connection_) {
      // A new variant has a floating reference that the D-Bus call would take over. With no call
      // made, it is sunk and released here, or it would leak.
      if (parameters) g_variant_unref(g_variant_ref_sink(parameters));
      return nullptr;
    }
    return g_dbus_connection_call_sync(connection_, name.c_str(), path, interface, method, parameters, reply_type,
                                       G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, nullptr);
  }

  // The bus name and menu path of the program's icon, if it is on the bus.
  std::optional<std::pair<std::string, std::string>> find_menu() const {
    // The icon is found by asking each connection on the bus for its Menu property at the known
    // path; the first that answers with an object path is taken. Connections without such an
    // object give an error, seen as null, and are passed over.
    GVariant* names = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames",
                           nullptr, G_VARIANT_TYPE("(as)"));
    if (!names) return std::nullopt;
    std::vector<std::string> unique;
    GVariantIter* iter = nullptr;
    g_variant_get(names, "(as)", &iter);
    for (const gchar* name = nullptr; g_variant_iter_loop(iter, "&s", &name);) {
      // Only unique names, which begin with a colon, are kept: a connection may own several
      // well-known names too and would be asked repeatedly. The text is borrowed from the reply,
      // so it is copied before the reply is released.
      if (name[0] == ':') unique.emplace_back(name);
    }
    g_variant_iter_free(iter);
    g_variant_unref(names);
    for (const auto& name : unique) {
      GVariant* reply = call(name, kItemPath, "org.freedesktop.DBus.Properties", "Get",
                             g_variant_new("(ss)", "org.kde.StatusNotifierItem", "Menu"), G_VARIANT_TYPE("(v)"));
      if (!reply) continue;
      GVariant* value = nullptr;
      g_variant_get(reply, "(v)", &value);
      std::optional<std::pair<std::string, std::string>> found;
      if (g_variant_is_of_type(value, G_VARIANT_TYPE_OBJECT_PATH)) {
        found.emplace(name, g_variant_get_string(value, nullptr));
      }
      g_variant_unref(value);
      g_variant_unref(reply);
      if (found) return found;
    }
    return std::nullopt;
  }

  // Needs a name and path from find_menu(), which cannot succeed without a connection; click() has
  // the same precondition.
  std::vector<test_support::DbusMenuRow> rows(const std::string& name, const std::string& menu) const {
    return test_support::read_dbus_menu(connection_, name, menu);
  }

  bool click(const std::string& name, const std::string& menu, int32_t id) const {
    return test_support::click_dbus_menu_row(connection_, name, menu, id);
  }

 private:
  GDBusConnection* connection_ = nullptr;
};

}  // namespace

// ---- RunningProgram ----

namespace {

// An entry without "=" gives npos, and substr then returns it whole as its own name.
std::string name_of(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// The files bound over the originals in the program's namespace, and the
// texts written to its /proc maps; all made before fork().
struct MachineFiles {
  std::string error;  // set: the machine cannot be prepared
  std::string hosts;  // our copy of /etc/hosts
  std::string bundle;  // our CA bundle
  std::string bundle_target;  // the bundle the TLS layer reads
  std::string uid_map;
  std::string gid_map;
};

// Runs in the parent because it allocates and uses streams, which the forked child may not do. The
// extra host names are appended to the real hosts file, so existing names keep working.
MachineFiles prepare_machine(const fs::path& root, const TestMachine& machine) {
  MachineFiles files;
  std::string hosts = read_text("/etc/hosts");
  // Without a final newline the first added line would run into the last existing one.
  if (!hosts.empty() && hosts.back() != '\n') hosts += '\n';
  for (const auto& name : machine.loopback_hosts) hosts += "127.0.0.1 " + name + "\n";
  files.hosts = (root / "machine-hosts").string();
  std::ofstream(files.hosts, std::ios::binary | std::ios::trunc) << hosts;
  if (!machine.extra_ca_pem.empty()) {
    files.bundle_target = system_ca_bundle();
    // A bind mount needs an existing target, so a missing bundle is reported here before anything
    // is forked.
    if (files.bundle_target.empty() || !fs::is_regular_file(files.bundle_target)) {
      files.error = "the TLS layer has no CA bundle file to extend";
      return files;
    }
    // The existing authorities are kept and the extra one is added after them, so certificates
    // accepted before still are.
    std::string bundle = read_text(files.bundle_target);
    if (!bundle.empty() && bundle.back() != '\n') bundle += '\n';
    bundle += machine.extra_ca_pem;
    files.bundle = (root / "machine-ca-bundle.crt").string();
    std::ofstream(files.bundle, std::ios::binary | std::ios::trunc) << bundle;
  }
  files.uid_map = std::to_string(::getuid()) + " " + std::to_string(::getuid()) + " 1\n";
  files.gid_map = std::to_string(::getgid()) + " " + std::to_string(::getgid()) + " 1\n";
  return files;
}

// What the forked child does before it becomes the program.
struct ChildPlan {
  // The pointers are borrowed from locals of the RunningProgram constructor, which stay alive
  // until spawn_child() returns.
  const char* exe = nullptr;
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  const char* cwd = nullptr;
  const char* out = nullptr;
  const char* err = nullptr;
  const MachineFiles* machine = nullptr;  // null: no namespace of its own
};

// A failed step of the child, sent to the parent over the report pipe.
struct ChildFailure {
  int step = 0;
  int error = 0;
};

// The index is the step number given to fail_child(). Inserting a step means renumbering the later
// calls and, if it comes before the standard files, kFirstProgramStep too.
constexpr const char* kChildSteps[] = {
    "",
    "unshare(CLONE_NEWUSER | CLONE_NEWNS)",
    "writing /proc/self/setgroups",
    "writing /proc/self/uid_map",
    "writing /proc/self/gid_map",
    "making the mounts private",
    "binding the hosts file over /etc/hosts",
    "binding the CA bundle",
    "prctl(PR_SET_PDEATHSIG)",
    "opening the program's standard files",
    "changing to the program's folder",
    "execve",
};
constexpr int kFirstProgramStep = 9;  // the steps before it make the namespace

struct SpawnOutcome {
  pid_t pid = -1;
  bool machine_step = false;  // the failure was one of making the namespace
  std::string error;
};

// In the child, between fork() and execve(): async-signal-safe calls only.
[[noreturn]] void fail_child(int report, int step) {
  // errno is saved before the next system call can change it. The exit below is _exit, so the exit
  // handlers copied from the test do not run; one of them would delete the test's X socket folder.
  const ChildFailure failure{step, errno};
  [[maybe_unused]] ssize_t ignored = ::write(report, &failure, sizeof failure);
  ::_exit(127);
}

// The text was built before the fork and is only read here, so nothing is allocated in the child.
bool write_whole(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

bool open_as(int target, const char* path, int flags) {
  const int fd = ::open(path, flags, 0600);
  if (fd < 0) return false;
  // If open() happened to return the wanted number there is nothing to duplicate, and closing it
  // would undo the work.
  if (fd == target) return true;
  const bool ok = ::dup2(fd, target) == target;
  ::close(fd);
  return ok;
}

[[noreturn]] void run_child(const ChildPlan& plan, int report, pid_t parent) {
  if (const MachineFiles* m = plan.machine) {
    // The new user namespace gives the child the right to mount without being root; the new mount
    // namespace keeps those mounts from the test.
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) fail_child(report, 1);
    if (!write_whole("/proc/self/setgroups", "deny")) fail_child(report, 2);
    if (!write_whole("/proc/self/uid_map", m->uid_map)) fail_child(report, 3);
    if (!write_whole("/proc/self/gid_map", m->gid_map)) fail_child(report, 4);
    // Our mounts stay ours: nothing propagates back to the test's namespace.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) fail_child(report, 5);
    if (::mount(m->hosts.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0) fail_child(report, 6);
    if (!m->bundle.empty() && ::mount(m->bundle.c_str(), m->bundle_target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      fail_child(report, 7);
    }
  }
  // The program dies with the thread that started it (the test), also when the
  // test is killed; a parent gone before this call is noticed by its pid.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail_child(report, 8);
  if (::getppid() != parent) ::_exit(127);
  if (!open_as(0, "/dev/null", O_RDONLY) || !open_as(1, plan.out, O_WRONLY | O_CREAT | O_TRUNC) ||
      !open_as(2, plan.err, O_WRONLY | O_CREAT | O_TRUNC)) {
    fail_child(report, 9);
  }
  if (::chdir(plan.cwd) != 0) fail_child(report, 10);
  ::execve(plan.exe, plan.argv, plan.envp);
  // Reached only if execve failed, since on success it does not return.
  fail_child(report, 11);
}

SpawnOutcome spawn_child(const ChildPlan& plan) {
  SpawnOutcome outcome;
  int report[2];
  // Close-on-exec is what signals success: execve closes the child's end without a word being
  // written.
  if (::pipe2(report, O_CLOEXEC) != 0) {
    outcome.error = std::string("pipe2: ") + std::strerror(errno);
    return outcome;
  }
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    run_child(plan, report[1], parent);
  }
  ::close(report[1]);
  if (pid < 0) {
    outcome.error = std::string("fork: ") + std::strerror(errno);
    ::close(report[0]);
    return outcome;
  }
  // The pipe closes with execve; a failed step writes its number first.
  ChildFailure failure;
  // The parent's copy of the write end must be closed by now, or this read would wait forever
  // after a successful execve.
  ssize_t got;
  do {
    got = ::read(report[0], &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  // The record is far smaller than a pipe's atomic write size, so it arrives whole or not at all.
  // Anything but a full record means no step reported a failure, and the child is handed to the
  // caller, who must reap it.
  if (got != static_cast<ssize_t>(sizeof failure)) {
    outcome.pid = pid;
    return outcome;
  }
  ::waitpid(pid, nullptr, 0);
  // A number outside the table falls back to 0, the empty name, so a bad record cannot index past
  // the end.
  const int step = failure.step > 0 && failure.step < static_cast<int>(std::size(kChildSteps)) ? failure.step : 0;
  // Step 6, binding the hosts file, sets the flag; step 11, execve, does not.
  outcome.machine_step = step > 0 && step < kFirstProgramStep;
  outcome.error = std::string(kChildSteps[step]) + ": " + std::strerror(failure.error);
  return outcome;
}

}  // namespace

// Puts together the environment, starts the bus and then forks. It does not throw when the child
// fails to start; pid_ is then left as it was. As the program dies with the thread that started
// it, construct this on a thread that lives as long as the program is needed.
RunningProgram::RunningProgram(const ProgramFolder& folder, StartOptions options) : folder_(folder) {
  std::vector<std::string> env;
  for (auto& entry : folder.environment()) {
    const std::string name = name_of(entry);
    // An inherited entry goes when it is unset or given anew by the options. Keeping both would
    // leave two entries of one name, and lookups usually return the first, the inherited one.
    bool dropped = false;
    for (const auto& gone : options.unset) dropped = dropped || gone == name;
    for (const auto& extra : options.environment) dropped = dropped || name_of(extra) == name;
    if (!dropped) env.push_back(entry);
  }
  for (auto& extra : options.environment) env.push_back(extra);
  // Applied after the options are merged, so neither the developer's bus nor one named in the
  // options gets through; the program sees this object's own bus or no address.
  std::erase_if(env, [](const std::string& entry) { return name_of(entry) == "DBUS_SESSION_BUS_ADDRESS"; });
  if (options.session_bus) {
    bus_ = std::make_unique<SessionBus>();
    if (!bus_->address().empty()) env.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus_->address());
  }
  std::vector<char*> envp;
  // These pointers lead into the strings of env, which must not grow or change from here until the
  // fork.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::string exe = VORLINK_EXE;
  char* argv[] = {exe.data(), nullptr};
  ChildPlan plan;
  plan.exe = exe.c_str();
  plan.argv = argv;
  plan.envp = envp.data();
  plan.cwd = folder.root().c_str();
  const std::string out = (folder.root() / "stdout.txt").string();
  const std::string err = (folder.root() / "stderr.txt").string();
  plan.out = out.c_str();
  plan.err = err.c_str();
  MachineFiles files;
  if (options.machine) {
    files = prepare_machine(folder.root(), *options.machine);
    if (!files.error.empty()) {
      machine_error_ = files.error;
      return;
    }
    plan.machine = &files;
  }
  const auto outcome = spawn_child(plan);
  if (outcome.pid > 0) {
    pid_ = outcome.pid;
  } else if (options.machine && outcome.machine_step) {
    // Set just for steps that prepare the machine, so a test can tell a machine that does not
    // allow this from a program that did not start.
    machine_error_ = outcome.error;
  }
}

RunningProgram::~RunningProgram() { stop(); }

// A limit of zero checks once without sleeping. The code is stored because a child can be reaped
// only once; later calls return the stored value.
std::optional<int> RunningProgram::wait_exit(std::chrono::milliseconds limit) {
  if (!started()) return std::nullopt;
  const auto deadline = Clock::now() + limit;
  while (!exit_code_) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // Death by a signal is given as a shell does it: SIGKILL, 9, becomes 137.
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (Clock::now() >= deadline) break;
    std::this_thread::sleep_for(10ms);
  }
  return exit_code_;
}

std::string RunningProgram::log_text() const { return read_text(folder_.log_path()); }

// Reads the log from its start at each poll and returns the first line holding the text, so a line
// written before the call counts too. To wait for a second occurrence, the text must tell it from
// the first.
std::optional<std::string> RunningProgram::wait_log(const std::string& text, std::chrono::milliseconds limit) const {
  std::optional<std::string> found;
  wait_until(
      [&] {
        std::istringstream lines(log_text());
        for (std::string line; std::getline(lines, line);) {
          if (line.find(text) != std::string::npos) {
            found = line;
            return true;
          }
        }
        return false;
      },
      limit);
  return found;
}

std::string RunningProgram::stdout_text() const { return read_text(folder_.root() / "stdout.txt"); }
std::string RunningProgram::stderr_text() const { return read_text(folder_.root() / "stderr.txt"); }

// Takes one look without waiting; the list is empty while the program has not yet put its icon on
// the bus.
std::vector<std::string> RunningProgram::tray_menu_labels() const {
  std::vector<std::string> labels;
  if (!bus_) return labels;
  HostConnection host(bus_->address());
  if (auto menu = host.find_menu()) {
    for (const auto& row : host.rows(menu->first, menu->second)) labels.push_back(row.label);
  }
  return labels;
}

bool RunningProgram::choose_tray_item(const std::string& label, std::chrono::milliseconds limit) const {
  if (!bus_) return false;
  HostConnection host(bus_->address());
  std::optional<std::pair<std::string, std::string>> menu;
  std::optional<int32_t> id;
  wait_until(
      [&] {
        // The menu is looked up until found and then kept, while its rows are read anew at each
        // poll because the item may appear later. If several rows share the label, the last one is
        // clicked.
        if (!menu) menu = host.find_menu();
        if (!menu) return false;
        for (const auto& row : host.rows(menu->first, menu->second)) {
          if (row.label == label) id = row.id;
        }
        return id.has_value();
      },
      limit);
  return id && host.click(menu->first, menu->second, *id);
}

std::optional<int> RunningProgram::quit_through_tray(std::chrono::milliseconds limit) {
  // If the item cannot be chosen, this reports whether the program has ended already, without
  // waiting. Otherwise the limit applies twice, to finding the item and then to the exit.
  if (!running() || !choose_tray_item(kQuitLabel, limit)) return wait_exit(0ms);
  return wait_exit(limit);
}

std::optional<int> RunningProgram::stop(std::chrono::milliseconds limit) {
  if (!started()) return std::nullopt;
  // Quitting by the tray lets the program end in its own way; the ten-second cap keeps a missing
  // icon from using up a long limit.
  if (running() && bus_ && !bus_->address().empty()) quit_through_tray(std::min<std::chrono::milliseconds>(limit, 10s));
  if (!wait_exit(0ms)) {
    ::kill(pid_, SIGTERM);
    if (!wait_exit(limit)) {
      ::kill(pid_, SIGKILL);
      // SIGKILL cannot be caught, so this wait is for the kernel to finish the process and for
      // reaping it.
      wait_exit(60s);
    }
  }
  return exit_code_;
}

// ---- panel ----

PanelReply panel_get(const std::string& path, std::chrono::milliseconds limit) {
  // Each failure returns this reply without a status, so callers can poll a panel that is not
  // listening yet.
  PanelReply reply;
  auto connection = platform::connect_loopback(app::kWebPanelPort, limit);
  if (!connection.ok()) return reply;
  auto& socket = connection.value();
  socket.set_timeouts(limit, limit);
  if (!socket.send_all("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(app::kWebPanelPort) +
                       "\r\nSec-Fetch-Site: same-origin\r\nConnection: close\r\n\r\n")) {
    return reply;
  }
  std::string raw;
  char buffer[8192];
  // The request asks for the connection to be closed, so reading until the stream ends gives the
  // whole answer without looking at its length.
  for (std::ptrdiff_t got; (got = socket.receive_some(buffer, sizeof buffer)) > 0;) raw.append(buffer, got);
  const size_t end = raw.find("\r\n\r\n");
  if (end == std::string::npos || raw.rfind("HTTP/1.1 ", 0) != 0) return reply;
  // "HTTP/1.1 " is nine characters long, so "HTTP/1.1 200 OK" is read from the 2 and gives 200.
  reply.status = std::atoi(raw.c_str() + 9);
  reply.head = raw.substr(0, end);
  reply.body = raw.substr(end + 4);
  return reply;
}

// ---- LoopbackRelay ----

namespace {

sockaddr_in loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

LoopbackRelay::LoopbackRelay(uint16_t port, uint16_t target) : target_(target) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Lets a new relay bind the port while connections of an earlier one still linger in TIME_WAIT.
  int yes = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address = loopback(port);
  ok_ = listener_ >= 0 && ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(listener_, 64) == 0;
  // Without a bound port no thread is started; the owner must look at ok().
  if (ok_) thread_ = std::thread([this] { accept_loop(); });
}

LoopbackRelay::~LoopbackRelay() {
  // The order matters: the flag and the shutdown end accept_loop(), and it is joined first because
  // it adds to pumps_. The listener is closed last, so its number cannot be reused while the
  // thread still polls it.
  stopping_ = true;
  if (listener_ >= 0) ::shutdown(listener_, SHUT_RDWR);
  if (thread_.joinable()) thread_.join();
  for (auto& pump : pumps_) pump.join();
  if (listener_ >= 0) ::close(listener_);
}

void LoopbackRelay::accept_loop() {
  pollfd listening{listener_, POLLIN, 0};
  while (!stopping_) {
    if (::poll(&listening, 1, 100) <= 0) continue;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (stopping_) return;
      continue;
    }
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(target_);
    // With the target unreachable the client's connection is closed at once and the relay goes on
    // accepting.
    if (server < 0 || ::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(client);
      if (server >= 0) ::close(server);
      continue;
    }
    // A finished pump stays in the list until the destructor joins it.
    pumps_.emplace_back([this, client, server] { pump(client, server); });
  }
}

// Owns both sockets and copies bytes either way until one side ends, then closes both. The 100 ms
// poll limit lets it notice stopping_ on an idle connection.
void LoopbackRelay::pump(int a, int b) {
  pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
  char buffer[16384];
  bool ended = false;
  while (!stopping_ && !ended) {
    if (::poll(fds, 2, 100) <= 0) continue;
    for (int i = 0; i < 2 && !ended; ++i) {
      if (!fds[i].revents) continue;
      const ssize_t got = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
      // A send that takes fewer bytes than were received ends the relay, since going on would drop
      // data. MSG_NOSIGNAL turns a vanished peer into an error instead of a SIGPIPE that would
      // kill the test.
      ended = got <= 0 || ::send(fds[1 - i].fd, buffer, static_cast<size_t>(got), MSG_NOSIGNAL) != got;
    }
  }
  ::close(a);
  ::close(b);
}

// ---- ProgramScene ----

ProgramScene::ProgramScene() : relay(kLiveClientPort, static_cast<uint16_t>(game.server().port())) {
  // The scene begins with the client in the lobby: no champion selection, no game, and a made-up
  // player signed in.
  client.server().serve("/lol-gameflow/v1/gameflow-phase", 200, R"("Lobby")");
  client.server().serve("/lol-gameflow/v1/session", 200, R"({"phase":"Lobby"})");
  client.server().serve("/lol-champ-select/v1/session", 404,
                        R"({"errorCode":"RPC_ERROR","httpStatus":404,"message":"No active delegate"})");
  client.server().serve("/lol-summoner/v1/current-summoner", 200,
                        R"({"puuid":"00000000-0000-0000-0000-000000000001","gameName":"Tester","tagLine":"0001"})");
  if (!relay.ok()) {
    throw std::runtime_error(
        network_isolation_error().empty()
            ? "port 2999 cannot be bound in the test's own network namespace"
            : "port 2999 is taken by another process, and the test has no network namespace of its own (" +
                  network_isolation_error() + ")");
  }
  // The path goes in with its quotes because set_setting() writes the value as it is. Both
  // settings are written here, before start() can run the program.
  folder.set_setting("lol_client_path", "\"" + client.lockfile_dir().string() + "\"");
  folder.set_setting("poll_idle_ms", "200");
}

ProgramScene::~ProgramScene() = default;

std::unique_ptr<RunningProgram> ProgramScene::start(StartOptions options) {
  return std::make_unique<RunningProgram>(folder, std::move(options));
}

void ProgramScene::start_game(std::string all_game_data) {
  // An empty argument stands for the recorded ranked game; other text is served as given.
  game.set_all_game_data(all_game_data.empty() ? fakes::real_live_client_reply("allgamedata-ranked.json")
                                               : std::move(all_game_data));
}

void ProgramScene::end_game() {
  // Ending the game keeps the port answering, but with a 404 and an error body instead of game
  // data.
  game.set_all_game_data(R"({"errorCode":"RESOURCE_NOT_FOUND","httpStatus":404,"message":"No game data"})", 404);
}

}  // namespace program
