#include "app/program_harness.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/window_facts.h"
#include "platform/socket.h"

extern char** environ;

namespace program {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return condition();
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// ---- ProgramFolder ----

ProgramFolder::ProgramFolder() {
  static std::atomic<int> counter{0};
  root_ = fs::temp_directory_path() /
          ("vorlink-program-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  fs::remove_all(root_);
  for (const char* sub : {"runtime", "cache", "config", "share"}) fs::create_directories(root_ / sub);
  fs::permissions(root_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  fs::copy(fs::path(VORLINK_SOURCE_DIR) / "resources" / "config.json", root_ / "config.json");
  fs::copy(fs::path(VORLINK_SOURCE_DIR) / "data", root_ / "data", fs::copy_options::recursive);
}

// The web view's helper processes outlive a killed program for a moment and
// may still be writing their caches here: try again, never throw.
ProgramFolder::~ProgramFolder() {
  std::error_code ignored;
  for (int attempt = 0; attempt < 100 && fs::exists(root_, ignored); ++attempt) {
    fs::remove_all(root_, ignored);
    if (!fs::exists(root_, ignored)) break;
    std::this_thread::sleep_for(20ms);
  }
}

void ProgramFolder::set_setting(const std::string& key, const std::string& json_value) const {
  std::string text = read_text(config_path());
  const std::string marker = "\"" + key + "\": ";
  const size_t at = text.find(marker);
  if (at == std::string::npos) throw std::runtime_error("config.json has no setting " + key);
  const size_t start = at + marker.size();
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
    for (const auto& [name, value] : own) replaced = replaced || text.rfind(name + "=", 0) == 0;
    if (!replaced) env.push_back(text);
  }
  for (const auto& [name, value] : own) env.push_back(name + "=" + value.string());
  // No accessibility bus to start for the program's windows.
  env.push_back("NO_AT_BRIDGE=1");
  return env;
}

// ---- RunningProgram ----

namespace {

std::string name_of(const std::string& entry) { return entry.substr(0, entry.find('=')); }

}  // namespace

RunningProgram::RunningProgram(const ProgramFolder& folder, StartOptions options) : folder_(folder) {
  std::vector<std::string> env;
  for (auto& entry : folder.environment()) {
    const std::string name = name_of(entry);
    bool dropped = false;
    for (const auto& gone : options.unset) dropped = dropped || gone == name;
    for (const auto& extra : options.environment) dropped = dropped || name_of(extra) == name;
    if (!dropped) env.push_back(entry);
  }
  for (auto& extra : options.environment) env.push_back(extra);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::string exe = VORLINK_EXE;
  char* argv[] = {exe.data(), nullptr};
  const std::string out = (folder.root() / "stdout.txt").string();
  const std::string err = (folder.root() / "stderr.txt").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.root().c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

RunningProgram::~RunningProgram() { stop(); }

std::optional<int> RunningProgram::wait_exit(std::chrono::milliseconds limit) {
  if (!started()) return std::nullopt;
  const auto deadline = Clock::now() + limit;
  while (!exit_code_) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (Clock::now() >= deadline) break;
    std::this_thread::sleep_for(10ms);
  }
  return exit_code_;
}

std::string RunningProgram::log_text() const { return read_text(folder_.log_path()); }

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

std::optional<int> RunningProgram::stop(std::chrono::milliseconds limit) {
  if (!started()) return std::nullopt;
  if (!wait_exit(0ms)) {
    ::kill(pid_, SIGTERM);
    if (!wait_exit(limit)) {
      ::kill(pid_, SIGKILL);
      wait_exit(60s);
    }
  }
  return exit_code_;
}

// ---- panel ----

PanelReply panel_get(const std::string& path, std::chrono::milliseconds limit) {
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
  for (std::ptrdiff_t got; (got = socket.receive_some(buffer, sizeof buffer)) > 0;) raw.append(buffer, got);
  const size_t end = raw.find("\r\n\r\n");
  if (end == std::string::npos || raw.rfind("HTTP/1.1 ", 0) != 0) return reply;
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
  int yes = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address = loopback(port);
  ok_ = listener_ >= 0 && ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(listener_, 64) == 0;
  if (ok_) thread_ = std::thread([this] { accept_loop(); });
}

LoopbackRelay::~LoopbackRelay() {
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
    if (server < 0 || ::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(client);
      if (server >= 0) ::close(server);
      continue;
    }
    pumps_.emplace_back([this, client, server] { pump(client, server); });
  }
}

void LoopbackRelay::pump(int a, int b) {
  pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
  char buffer[16384];
  bool ended = false;
  while (!stopping_ && !ended) {
    if (::poll(fds, 2, 100) <= 0) continue;
    for (int i = 0; i < 2 && !ended; ++i) {
      if (!fds[i].revents) continue;
      const ssize_t got = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
      ended = got <= 0 || ::send(fds[1 - i].fd, buffer, static_cast<size_t>(got), MSG_NOSIGNAL) != got;
    }
  }
  ::close(a);
  ::close(b);
}

// ---- ProgramScene ----

ProgramScene::ProgramScene() : relay(kLiveClientPort, static_cast<uint16_t>(game.server().port())) {
  client.server().serve("/lol-gameflow/v1/gameflow-phase", 200, R"("Lobby")");
  client.server().serve("/lol-gameflow/v1/session", 200, R"({"phase":"Lobby"})");
  client.server().serve("/lol-champ-select/v1/session", 404,
                        R"({"errorCode":"RPC_ERROR","httpStatus":404,"message":"No active delegate"})");
  client.server().serve("/lol-summoner/v1/current-summoner", 200,
                        R"({"puuid":"00000000-0000-0000-0000-000000000001","gameName":"Tester","tagLine":"0001"})");
  if (!relay.ok()) throw std::runtime_error("port 2999 is taken: run inside /work/isolate.sh");
  folder.set_setting("lol_client_path", "\"" + client.lockfile_dir().string() + "\"");
  folder.set_setting("poll_idle_ms", "200");
}

ProgramScene::~ProgramScene() = default;

std::unique_ptr<RunningProgram> ProgramScene::start(StartOptions options) {
  return std::make_unique<RunningProgram>(folder, std::move(options));
}

void ProgramScene::start_game(std::string all_game_data) {
  game.set_all_game_data(all_game_data.empty() ? fakes::real_live_client_reply("allgamedata-ranked.json")
                                               : std::move(all_game_data));
}

void ProgramScene::end_game() {
  game.set_all_game_data(R"({"errorCode":"RESOURCE_NOT_FOUND","httpStatus":404,"message":"No game data"})", 404);
}

}  // namespace program
