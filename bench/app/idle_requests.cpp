// What one idle request costs the thread that sends it, at the program's own
// pace: the game-flow phase read every 0.4 s and the Live Client polled every
// 1.5 s, each on its own thread, against the fake client and a fake game
// answering 404 (as the program tests' lobby has it), then the Live Client
// polled where nothing listens (a real lobby: no game process). Prints the CPU time per request of each
// and the connections each opened, as the fakes saw them. A request on a kept
// connection costs a few hundred microseconds at most, kernel included; a new
// TLS handshake several milliseconds. The fakes (cpp-httplib) close a
// connection after 5 requests or 1 s idle (less than the Live Client's pace):
// the handshakes they force are theirs, not the program's.
//
// usage: app_idle_requests [seconds]

#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "fakes/fake_client_api.h"
#include "fakes/fake_live_client.h"
#include "lcu/lcu.h"
#include "live_client/live_client.h"

namespace {

using namespace std::chrono_literals;

double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Paced {
  int requests = 0;
  double cpu_ms = 0;
};

template <class Request>
Paced run_paced(std::chrono::milliseconds every, std::chrono::seconds length, Request request) {
  Paced paced;
  request();  // the first request connects; the idle figure is the ones after it
  const auto end = std::chrono::steady_clock::now() + length;
  while (std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(every);
    const double before = thread_cpu_ms();
    request();
    paced.cpu_ms += thread_cpu_ms() - before;
    ++paced.requests;
  }
  return paced;
}

std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// A loopback port nothing listens on (bound, then let go).
int closed_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// The requests the server saw, and over how many connections.
void print(const char* label, const Paced& p, const fakes::HttpsServer& server, std::chrono::milliseconds every) {
  const auto seen = server.requests();
  std::set<int> ports;
  for (const auto& request : seen) ports.insert(request.remote_port);
  const double per = p.requests ? p.cpu_ms / p.requests : 0;
  std::printf("%-28s %4zu requests on %2zu connections  %7.3f ms CPU each  = %.3f %% of one core\n", label,
              seen.size(), ports.size(), per, 100.0 * per / static_cast<double>(every.count()));
}

}  // namespace

int main(int argc, char** argv) {
  const std::chrono::seconds length{argc > 1 ? std::max(1, std::atoi(argv[1])) : 20};
  fakes::FakeClientApi client;
  client.server().serve("/lol-gameflow/v1/gameflow-phase", 200, R"("Lobby")");
  fakes::FakeLiveClient game;
  game.set_all_game_data(R"({"errorCode":"RESOURCE_NOT_FOUND","httpStatus":404})", 404);

  lcu::LcuOptions options;
  options.lockfile_override = client.lockfile_dir().string();
  auto lcu = *lcu::LcuClient::create(options);
  live_client::LiveClientOptions live_options;
  live_options.base_url = game.base_url();
  auto live = *live_client::LiveClient::create(live_options);

  Paced phase, poll;
  std::thread watcher([&] {
    pthread_setname_np(pthread_self(), "watcher");
    phase = run_paced(400ms, length, [&] { lcu->get_json_value("/lol-gameflow/v1/gameflow-phase"); });
  });
  std::thread backend([&] {
    pthread_setname_np(pthread_self(), "backend");
    poll = run_paced(1500ms, length, [&] { live.poll_active_game(); });
  });
  watcher.join();
  backend.join();
  std::printf("over %lld s, load %s\n", static_cast<long long>(length.count()), load_average().c_str());
  print("game-flow phase every 0.4 s", phase, client.server(), 400ms);
  print("Live Client every 1.5 s", poll, game.server(), 1500ms);

  live_options.base_url = "https://127.0.0.1:" + std::to_string(closed_port());
  auto absent = *live_client::LiveClient::create(live_options);
  const Paced refused = run_paced(1500ms, std::min(length, std::chrono::seconds(15)), [&] { absent.poll_active_game(); });
  const double per = refused.requests ? refused.cpu_ms / refused.requests : 0;
  std::printf("%-28s %4d polls, nothing listening  %7.3f ms CPU each  = %.3f %% of one core\n",
              "Live Client, no game", refused.requests, per, 100.0 * per / 1500.0);
  return 0;
}
