// The real program in champion select with the bench swap on and Lux wished
// for: each try puts Lux on the fake session's bench and times how long the
// program takes to ask for her. Prints the median and the worst beside the
// target.
//
// usage: champ_select_bench [tries]   (on an X server of its own: see run.sh; the harness
// gives it a network of its own)

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/program_harness.h"
#include "fakes/fake_champ_select.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int32_t kAnnie = 1;
constexpr int32_t kVladimir = 8;
constexpr int32_t kLux = 99;
constexpr int32_t kAhri = 103;
constexpr double kTargetMs = 250.0;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
  const int tries = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  program::ProgramScene scene;
  fakes::FakeChampSelect select(scene.client.server());
  scene.folder.set_setting("auto_bench_swap", "true");
  scene.folder.set_setting("bench_wishlist_ids", "[99]");
  scene.client.server().serve("/lol-gameflow/v1/gameflow-phase", 200, R"("ChampSelect")");
  select.set_pickable({kAnnie, kVladimir, kLux, kAhri});
  select.start(kVladimir, {kAhri, kAnnie});
  auto vorlink = scene.start();
  if (!vorlink->wait_log("软件启动成功 | ") || !vorlink->wait_log("[选人备战席] 可换英雄: ")) {
    std::cerr << "the program did not reach champion select\n" << vorlink->log_text() << vorlink->stderr_text();
    return 1;
  }

  auto& server = scene.client.server();
  std::mt19937 random(20261231);
  std::uniform_int_distribution<int> jitter_ms(0, 199);
  std::vector<double> latencies;
  Clock::time_point last_swap = Clock::now() - 10s;
  for (int i = 0; i < tries; ++i) {
    // A bench without Lux, read by the program at least twice, and the swap
    // spacing of the last try over; then a random part of one cycle more.
    select.start(kVladimir, {kAhri, kAnnie});
    const size_t polls = server.request_count(fakes::kChampSelectSessionPath);
    if (!program::wait_until([&] { return server.request_count(fakes::kChampSelectSessionPath) >= polls + 2; }, 10s)) {
      std::cerr << "the program stopped reading the session\n";
      return 1;
    }
    const auto spaced = last_swap + 1000ms;
    if (Clock::now() < spaced) std::this_thread::sleep_until(spaced);
    std::this_thread::sleep_for(std::chrono::milliseconds(jitter_ms(random)));

    const size_t before = select.swaps().size();
    const auto appeared = Clock::now();
    select.add_to_bench(kLux);
    if (!select.wait_for_swaps(before + 1, 10s)) {
      std::cerr << "no swap request within 10 s on try " << i + 1 << "\n" << vorlink->log_text();
      return 1;
    }
    const auto swap = select.swaps()[before];
    if (swap.champion_id != kLux) {
      std::cerr << "the program asked for " << swap.champion_id << " instead of " << kLux << "\n";
      return 1;
    }
    last_swap = swap.at;
    latencies.push_back(ms(swap.at - appeared));
  }

  std::vector<double> sorted = latencies;
  std::sort(sorted.begin(), sorted.end());
  const size_t n = sorted.size();
  const double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  const double p90 = sorted[std::min(n - 1, (n * 9 + 9) / 10 - 1)];
  const double worst = sorted.back();
  std::printf("champion-select swap, bench champion appearing -> swap request at the client, %zu tries\n", n);
  std::printf("  median %7.1f ms   target < %.0f ms   %s\n", median, kTargetMs, median < kTargetMs ? "ok" : "OVER");
  std::printf("  90 %%   %7.1f ms\n", p90);
  std::printf("  worst  %7.1f ms   target < %.0f ms   %s\n", worst, kTargetMs, worst < kTargetMs ? "ok" : "OVER");
  vorlink->stop();
  return 0;
}
