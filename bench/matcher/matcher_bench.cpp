// Load time of the full-size data set against a plain nlohmann::json parse of
// the same bytes, and the cost of one title match over all augments.
//   bench_matcher [--data DIR] [benchmark flags]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/unicode.h"
#include "matcher/database.h"

namespace {

// main may replace this from --data, which has to happen before database() is first called, as
// that loads the data once.
std::string g_data_dir = VORLINK_BENCH_DATA_DIR;

std::string augments_path() { return g_data_dir + "/augments.json"; }
std::string stats_path() { return g_data_dir + "/stats.json"; }

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Loaded on the first call and shared by the matching benchmarks, which call it ahead of their
// timed loops. A failed load ends the program.
const matcher::AugmentDatabase& database() {
  static const matcher::AugmentDatabase db = [] {
    auto loaded = matcher::AugmentDatabase::load(augments_path(), stats_path());
    if (!loaded) {
      std::fprintf(stderr, "%s\n", loaded.error().c_str());
      std::exit(1);
    }
    return std::move(loaded.value());
  }();
  return db;
}

struct NoisyTitle {
  std::string text;
  std::string expected_id;
};

// OCR-like damage: a wrong glyph, a dropped glyph, spaces between glyphs or
// Latin noise from the card frame.
std::vector<NoisyTitle> noisy_titles(std::size_t count) {
  const auto& db = database();
  // Decoded to one char32_t per code point, so the damage hits whole glyphs and not single UTF-8
  // bytes.
  std::vector<std::pair<std::string, std::u32string>> names;
  for (const auto& [id, meta] : db.augments) names.emplace_back(id, base::utf8_decode(meta.name));
  std::mt19937 rng(7);
  const std::u32string glyphs = U"又丙乎電護之力风雨光手克击刃";
  std::vector<NoisyTitle> out;
  for (std::size_t i = 0; i < count; ++i) {
    const auto& [id, name] = names[rng() % names.size()];
    std::u32string text = name;
    // The four kinds of damage take turns, so 4000 titles get 1000 of each.
    switch (i % 4) {
      case 0:
        text[rng() % text.size()] = glyphs[rng() % glyphs.size()];
        break;
      case 1:
        // Names of up to two glyphs stay whole; dropping the only glyph of a name would leave an
        // empty title.
        if (text.size() > 2) text.erase(rng() % text.size(), 1);
        break;
      case 2: {
        std::u32string spaced;
        for (char32_t c : text) {
          spaced.push_back(c);
          spaced.push_back(U' ');
        }
        text = spaced;
        break;
      }
      default:
        text.insert(0, U"Il ");
        text.append(U" |1");
    }
    out.push_back({base::utf8_encode(text), id});
  }
  return out;
}

void BM_LoadDatabase(benchmark::State& state) {
  for (auto _ : state) {
    auto db = matcher::AugmentDatabase::load(augments_path(), stats_path());
    if (!db) state.SkipWithError(db.error().c_str());
    benchmark::DoNotOptimize(db);
  }
}
BENCHMARK(BM_LoadDatabase)->Unit(benchmark::kMillisecond);

void BM_NlohmannParse(benchmark::State& state) {
  for (auto _ : state) {
    // Reading the files is part of the timed work here, since load is given paths too and not
    // text.
    nlohmann::json augments = nlohmann::json::parse(read_file(augments_path()));
    nlohmann::json stats = nlohmann::json::parse(read_file(stats_path()));
    benchmark::DoNotOptimize(augments);
    benchmark::DoNotOptimize(stats);
  }
}
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond);

void BM_MatchOcrText(benchmark::State& state) {
  const auto& db = database();
  // Static, because the library may call this function several times with growing iteration
  // counts; the titles are made once.
  static const std::vector<NoisyTitle> titles = noisy_titles(4000);
  std::size_t i = 0;
  std::size_t right = 0;
  std::size_t calls = 0;
  for (auto _ : state) {
    const auto& title = titles[i++ % titles.size()];
    auto hit = db.match_ocr_text(title.text, 0.6f);
    // Adds 1 only for the expected augment; no hit or another augment adds 0. 3800 right in 4000
    // calls give 0.95.
    right += hit && hit->id == title.expected_id;
    ++calls;
    benchmark::DoNotOptimize(hit);
  }
  state.counters["augments"] = static_cast<double>(db.augments.size());
  state.counters["right"] = static_cast<double>(right) / static_cast<double>(calls);
}
BENCHMARK(BM_MatchOcrText)->Unit(benchmark::kMicrosecond);

void BM_MatchDescText(benchmark::State& state) {
  const auto& db = database();
  std::vector<std::string> descs;
  // Keeps two thirds of the bytes: 90 become 60, 100 become 66. The cut can fall inside a
  // multi-byte glyph.
  for (const auto& [id, meta] : db.augments) descs.push_back(meta.desc.substr(0, meta.desc.size() * 2 / 3));
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(db.match_desc_text(descs[i++ % descs.size()]));
}
BENCHMARK(BM_MatchDescText)->Unit(benchmark::kMicrosecond);

// Keeps the times it reports so that the ratio can be printed at the end.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      // Aggregate rows are passed over, so a mean or deviation is not kept as a time. The time is
      // in the unit the benchmark was registered with.
      if (run.run_type == Run::RT_Iteration) times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    // Taken out of the list, as it is not a flag of the benchmark library. A --data without a
    // value stays in.
    if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) {
      g_data_dir = argv[++i];
    } else {
      args.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  // A filter can leave a benchmark out; without this check operator[] would insert a 0 and spoil
  // the ratio. Both times must share a unit, here milliseconds.
  if (t.count("BM_LoadDatabase") && t.count("BM_NlohmannParse")) {
    std::printf("load / nlohmann::json::parse: %.2fx (target at most 1.5x)\n",
                t["BM_LoadDatabase"] / t["BM_NlohmannParse"]);
  }
  // The us label below holds because BM_MatchOcrText is registered with kMicrosecond.
  if (t.count("BM_MatchOcrText")) {
    std::printf("match_ocr_text over %zu augments: %.2f us per call (target under 20 us)\n",
                database().augments.size(), t["BM_MatchOcrText"]);
  }
  benchmark::Shutdown();
  return 0;
}
