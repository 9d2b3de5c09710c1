// Memory given back after hostile client replies: the resident size of a
// process that reads the client API from several threads, measured while the
// replies are sane, while they are hostile (30 MB bodies, deep nesting, torn
// JSON, connections dropped mid-body) and again once they are sane. The
// fake client runs in a child process so that only the reading side counts.
// Target: the resident size after the load within 1.5 x the idle figure.
//
// usage: lcu_hostile_memory [hostile-seconds] [threads]

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fakes/fake_client_api.h"
#include "fakes/hostile_replies.h"
#include "lcu/lcu.h"

namespace {

using namespace std::chrono_literals;

const char* const kSanePaths[] = {"/lol-gameflow/v1/session", "/lol-match-history/v1/products/lol/current-summoner/matches",
                                  "/lol-champ-select/v1/session"};

// The second field of statm is the resident size in pages: 25600 pages of 4096 bytes are 100 MB.
// If the file cannot be read, the result is 0.
double rss_mb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Serves the client API in this (child) process until the parent goes away.
[[noreturn]] void serve_client(int to_parent, int from_parent, const std::string& history) {
  fakes::FakeClientApi client;
  auto& server = client.server();
  server.serve("/lol-gameflow/v1/session", 200, R"({"phase":"Lobby","gameData":{"queue":{"id":2400}}})");
  server.serve("/lol-champ-select/v1/session", 404, R"({"httpStatus":404,"message":"No active delegate"})");
  server.serve("/lol-match-history/v1/products/lol/current-summoner/matches", 200, history);

  // The route takes a single digit, so kHostileReplyKinds must not exceed 10.
  server.on_get("/hostile/([0-9])", [](const httplib::Request& req, httplib::Response& res) {
    fakes::answer_hostile(fakes::hostile_reply(std::stoul(req.matches[1])), res);
  });

  // The newline ends the message for the parent, whose first request waits for it and so comes
  // after the routes above are registered.
  const std::string dir = client.lockfile_dir().string() + "\n";
  if (write(to_parent, dir.data(), dir.size()) < 0) std::_Exit(1);
  char byte;
  // Blocks until the parent closes its end of the pipe or exits; read then returns 0.
  while (read(from_parent, &byte, 1) > 0) {
  }
  // Leaves without running destructors or flushing stdio buffers copied from the parent at the
  // fork.
  std::_Exit(0);
}

struct Load {
  std::atomic<bool> hostile{false};
  std::atomic<bool> done{false};
  std::atomic<long> requests{0};
};

void read_client(const lcu::LcuClient& client, Load& load, int index) {
  // Starting at index staggers the threads: thread 0 begins with path 0, thread 1 with path 1. The
  // replies are thrown away, since only the memory they leave behind counts.
  for (long n = index; !load.done; ++n) {
    if (load.hostile) {
      client.get_json_value("/hostile/" + std::to_string(n % fakes::kHostileReplyKinds));
    } else {
      client.get_json_value(kSanePaths[n % 3]);
      std::this_thread::sleep_for(20ms);  // sane readers poll, they do not hammer
    }
    ++load.requests;
  }
}

void print_allocator(const char* when) {
  // hblkhd is part of the first figure and printed again as the third, so the columns overlap: 30
  // MB in uordblks and 10 MB mmapped print as 40 in use and 10 mmapped.
  const struct mallinfo2 info = mallinfo2();
  std::printf("  allocator %-6s: in use %.1f MB, free but held %.1f MB, mmapped %.1f MB\n", when,
              static_cast<double>(info.uordblks + info.hblkhd) / (1 << 20), static_cast<double>(info.fordblks) / (1 << 20),
              static_cast<double>(info.hblkhd) / (1 << 20));
}

}  // namespace

int main(int argc, char** argv) {
  const int hostile_seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  const int threads = argc > 2 ? std::atoi(argv[2]) : 4;
  const std::string history =
      read_text(std::string(VORLINK_REAL_FIXTURES_DIR) + "/2026-05-16-hn10/lcu/current-summoner-matches.json");
  if (history.empty()) {
    std::fprintf(stderr, "no match history capture under %s\n", VORLINK_REAL_FIXTURES_DIR);
    return 1;
  }

  int up[2], down[2];
  if (pipe(up) != 0 || pipe(down) != 0) return 1;
  // Forked before the reader threads are started, as the child gets a copy of the calling thread
  // alone.
  const pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    close(up[0]);
    // The child's own copy of this write end would keep its read from ever seeing the end of the
    // pipe.
    close(down[1]);
    serve_client(up[1], down[0], history);
  }
  // With this copy closed, a child that dies before sending its directory ends the loop below
  // instead of hanging it.
  close(up[1]);
  close(down[0]);
  std::string dir;
  for (char c; read(up[0], &c, 1) == 1 && c != '\n';) dir += c;

  lcu::LcuOptions options;
  options.lockfile_override = dir;
  auto client = lcu::LcuClient::create(options);
  if (!client.ok() || !(*client)->get_json_value(kSanePaths[1])) {
    std::fprintf(stderr, "the fake client does not answer\n");
    return 1;
  }

  Load load;
  std::vector<std::thread> readers;
  for (int i = 0; i < threads; ++i) readers.emplace_back(read_client, std::cref(**client), std::ref(load), i);

  std::this_thread::sleep_for(10s);
  // The baseline comes after 10 s of sane load, so memory in normal use is already part of it.
  const double idle = rss_mb();
  std::printf("sane replies, %d reading threads: RSS %.1f MB\n", threads, idle);
  print_allocator("idle");

  load.hostile = true;
  double peak = idle;
  const auto hostile_end = std::chrono::steady_clock::now() + std::chrono::seconds(hostile_seconds);
  const long before = load.requests;
  while (std::chrono::steady_clock::now() < hostile_end) {
    std::this_thread::sleep_for(500ms);
    peak = std::max(peak, rss_mb());
  }
  const double under = rss_mb();
  std::printf("hostile replies for %d s (%ld requests): RSS %.1f MB at the end, %.1f MB at most\n", hostile_seconds,
              load.requests - before, under, peak);
  print_allocator("hostile");

  load.hostile = false;
  std::this_thread::sleep_for(15s);
  const double after = rss_mb();
  std::printf("sane replies again, 15 s later: RSS %.1f MB (target at most %.1f MB = 1.5 x idle) %s\n", after,
              1.5 * idle, after <= 1.5 * idle ? "ok" : "OVER");
  print_allocator("after");

  // The order matters from here on. The readers use the client through a plain reference, so they
  // are joined before it is released; closing the pipe is what ends the child, so a waitpid ahead
  // of it would not return.
  load.done = true;
  for (auto& reader : readers) reader.join();
  client->reset();
  close(down[1]);
  waitpid(child, nullptr, 0);
  return 0;
}
