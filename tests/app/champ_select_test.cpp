// Champion select over the worker's stand-ins: the wish-list choice, the bench
// list in the panel, the swap pacing, the overlay ranking, and the ways out.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "app/worker/champ_select.h"
#include "worker_harness.h"

namespace {

using namespace worker_test;
using app::WorkerPhase;
using std::chrono::milliseconds;
using web_panel::BenchHeroDto;
using Ids = std::vector<int32_t>;

// NaN compares false with every number and with itself, so a plain greater-than comparison cannot
// place a row that holds it.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Champions of the shipped sample statistics.
constexpr int32_t kAnnie = 1;         // 53.5
constexpr int32_t kVladimir = 8;      // 49.69
constexpr int32_t kMasterYi = 11;     // 51.81
constexpr int32_t kAshe = 22;         // 52.44
constexpr int32_t kLux = 99;          // 55.73
constexpr int32_t kAhri = 103;        // 53.27
constexpr int32_t kUnknown = 4242;    // not in the statistics

// Pins the choice itself without a worker: the wish list gives the priority, and the other lists
// only rule ids out. The order of the bench has no say.
TEST(PickWishlistTarget, FollowsTheWishListUnderTheOwnChampionsPlace) {
  struct Case {
    const char* name;
    Ids wishlist;
    // Position of the own champion in the wish list. Entries from there on are not considered;
    // nullopt means it is not listed, so the whole list counts.
    std::optional<size_t> limit;
    Ids bench;
    Ids failed;
    Ids pickable;
    std::optional<int32_t> expected;
  };
  // Traced for the third case: the limit 1 leaves only the 5 of {5, 7, 6}, and 5 is on the bench,
  // so it is chosen although 6 stands before it there. In the second case the bench holds just 6,
  // which lies past the limit, so the result is nullopt.
  const Case cases[] = {
      {"own champion first in the list: never", {7, 5, 6}, 0, {5, 6}, {}, {}, std::nullopt},
      {"only those above the own champion", {5, 7, 6}, 1, {6}, {}, {}, std::nullopt},
      {"above the own champion is taken", {5, 7, 6}, 1, {6, 5}, {}, {}, 5},
      {"own champion not listed: first eligible", {9, 6, 5}, std::nullopt, {5, 6}, {}, {}, 6},
      {"a limit past the list's end is no limit", {9, 6}, 10, {6}, {}, {}, 6},
      {"failed ids are skipped", {6, 5}, std::nullopt, {5, 6}, {6}, {}, 5},
      {"every listed one failed", {6, 5}, std::nullopt, {5, 6}, {5, 6}, {}, std::nullopt},
      {"an empty pickable list allows all", {6, 5}, std::nullopt, {5, 6}, {}, {}, 6},
      {"not pickable is skipped", {6, 5}, std::nullopt, {5, 6}, {}, {5, 1}, 5},
      {"ids not on the bench are skipped", {3, 4, 5}, std::nullopt, {5, 6}, {}, {}, 5},
      {"an empty bench", {3, 4}, std::nullopt, {}, {}, {}, std::nullopt},
      {"an empty wish list", {}, std::nullopt, {5}, {}, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(app::pick_wishlist_target(c.wishlist, c.limit, c.bench, c.failed, c.pickable), c.expected) << c.name;
  }
}

// Gives the row its title twice, so that an order can be checked by titles alone.
matcher::HeroRankItem row(const char* title, float win_rate) { return {title, title, win_rate, 0, false}; }

std::vector<std::string> titles(const std::vector<matcher::HeroRankItem>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.title);
  return out;
}

// Rows with a rate are sorted among the places that rated rows held, while a NaN row stays at its
// index. For 50, NaN, 55, 52 the places 0, 2 and 3 receive 55, 52 and 50, which gives c, b, d, a.
TEST(RankByWinRate, HighestFirstWithTiesAndNaNInTheirGivenOrder) {
  struct Case {
    const char* name;
    std::vector<matcher::HeroRankItem> rows;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"descending", {row("a", 50), row("b", 55), row("c", 52)}, {"b", "c", "a"}},
      {"ties keep their order", {row("a", 50), row("b", 60), row("c", 50), row("d", 50)}, {"b", "a", "c", "d"}},
      {"all NaN", {row("a", kNaN), row("b", kNaN), row("c", kNaN)}, {"a", "b", "c"}},
      {"a NaN row keeps its place", {row("a", 50), row("b", kNaN), row("c", 55), row("d", 52)}, {"c", "b", "d", "a"}},
      {"NaN first", {row("a", kNaN), row("b", 40), row("c", 45)}, {"a", "c", "b"}},
      {"zero and negative zero are equal", {row("a", 0.0f), row("b", -0.0f), row("c", 1)}, {"c", "a", "b"}},
      {"infinities", {row("a", -INFINITY), row("b", INFINITY), row("c", 3)}, {"b", "c", "a"}},
      {"empty", {}, {}},
  };
  // Copies each case, because the ranking reorders the rows in place and the table is const.
  for (auto c : cases) {
    app::rank_by_win_rate(c.rows);
    EXPECT_EQ(titles(c.rows), c.expected) << c.name;
  }
}

TEST(RankByWinRate, ManyNaNRowsAmongManyRatesStayPutAndTheRestIsSorted) {
  // Large enough for the library's merge steps; a comparator that calls NaN
  // equal to everything would leave this unsorted or worse.
  std::vector<matcher::HeroRankItem> rows;
  for (int i = 0; i < 200; ++i) {
    // Rows 3, 10, 17 and so on get NaN. The others get scrambled whole rates from 0 to 100: row 1
    // gets 37, row 2 gets 74, row 4 gets 47. Rates repeat after 101 rows, so there are ties as
    // well.
    const float rate = i % 7 == 3 ? kNaN : static_cast<float>((i * 37) % 101);
    rows.push_back(row(std::to_string(i).c_str(), rate));
  }
  // The input order is kept, since it tells which places held NaN and which title belongs there.
  const auto before = rows;
  app::rank_by_win_rate(rows);
  // Starts at infinity so that the first rated row passes. NaN rows skip the update below, so each
  // rated row is compared with the last rated one before it.
  float previous = INFINITY;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (std::isnan(before[i].win_rate)) {
      EXPECT_EQ(rows[i].title, before[i].title) << i;
      continue;
    }
    // A place that held a rate must not receive a NaN row. Without this check a NaN would reach
    // the comparison below and then become the value that later rows are measured against.
    EXPECT_FALSE(std::isnan(rows[i].win_rate)) << i;
    EXPECT_LE(rows[i].win_rate, previous) << i;
    previous = rows[i].win_rate;
  }
}

// The client's champion select as the worker sees it: the session, the
// pickable ids, and a swap that moves the champion as the client does (the
// bench champion becomes the own one, the old one goes to the bench).
struct BenchClient final : app::ClientApi {
  explicit BenchClient(const base::Clock& clock) : clock(clock) {}
  // A reference to the harness's clock, so recorded swap times follow the time that the tests
  // advance by hand.
  const base::Clock& clock;
  std::optional<lcu::ChampSelectResult> session;
  Ids pickable;
  std::set<int32_t> refused;  // swaps of these fail
  // The interface's methods are const, so the counters they update have to be mutable.
  mutable int pickable_reads = 0;
  mutable std::vector<std::pair<int32_t, base::Instant>> swaps;

  std::optional<std::string> detected_lockfile_path() const override { return "lockfile"; }
  std::optional<lcu::ChampSelectResult> poll_champ_select() const override { return session; }
  Ids get_pickable_champion_ids() const override {
    ++pickable_reads;
    return pickable;
  }
  bool swap_bench_champion(int32_t id) const override {
    // Recorded before any check, so refused and failed attempts appear in the list too, with their
    // time.
    swaps.emplace_back(id, clock.now());
    if (refused.count(id) || !session) return false;
    // The method is const but must change the session that the next poll returns. The session
    // object itself is not const, so casting the qualifier away is allowed.
    auto& s = const_cast<lcu::ChampSelectResult&>(*session);
    // The old champion takes the very place of the new one: with Annie as own champion and Lux,
    // Ahri on the bench, swapping for Ahri leaves Lux, Annie. An id that is not on the bench
    // changes nothing and fails.
    auto it = std::find(s.bench_ids.begin(), s.bench_ids.end(), id);
    if (it == s.bench_ids.end()) return false;
    *it = s.own_champion_id;
    s.own_champion_id = id;
    return true;
  }
  std::shared_ptr<lcu::LcuClient> shared_client() const override { return nullptr; }
  Ids swapped_ids() const {
    Ids ids;
    for (const auto& s : swaps) ids.push_back(s.first);
    return ids;
  }
};

// Drives the worker one cycle at a time against a BenchClient. Tests edit the client's session or
// the configuration between cycles and then look at the status, log, overlay and recorded waits.
// Time moves only when a test advances the clock.
class ChampSelect : public ::testing::Test {
 protected:
  void SetUp() override {
    h.start_clean();
    client = std::make_shared<BenchClient>(h.clock);
    h.state->lcu = client;
  }

  // One Idle cycle that finds the session and enters champion select.
  void enter(Ids bench, int32_t own) {
    client->session = lcu::ChampSelectResult{std::move(bench), own};
    h.cycle();
    // A failed ASSERT returns from this helper only; the calling test carries on with its next
    // line.
    ASSERT_EQ(h.state->phase, WorkerPhase::ChampSelect);
  }
  void swap_on(Ids wishlist) {
    h.state->config.auto_bench_swap = true;
    h.state->config.bench_wishlist_ids = std::move(wishlist);
  }
  // A champion-select cycle after the time of its wait.
  void cycle_after(milliseconds wait) {
    h.clock.advance(wait);
    h.cycle();
  }
  std::vector<BenchHeroDto> bench() const { return h.status().bench_champions; }
  // Returns a copy, so a state taken earlier in a test is not altered by later cycles.
  overlay::OverlayState overlay() const { return *h.overlay_state->snapshot(); }
  std::vector<std::string> overlay_titles() const { return titles(overlay().hero_ranks); }
  size_t overlay_shows() const {
    return static_cast<size_t>(std::count(h.overlay_window->calls.begin(), h.overlay_window->calls.end(), "show"));
  }
  // Replaces the statistics' win rate of champion `id`.
  void set_win_rate(int32_t id, float rate) {
    // Changes a copy and then replaces the pointer, so whoever still holds the earlier database
    // keeps seeing the old rates.
    auto db = std::make_shared<matcher::AugmentDatabase>(*h.state->db);
    // The map is keyed by title, so finding an id takes a walk over all entries. The walk does not
    // stop at the first match.
    for (auto& [title, stats] : db->champions) {
      if (stats.id == id) stats.win_rate = rate;
    }
    h.state->db = db;
  }

  Harness h;
  std::shared_ptr<BenchClient> client;
};

TEST_F(ChampSelect, EnteringPublishesTheBenchAndRanksItWithTheOwnChampionInTheOverlay) {
  // The unknown champion is left out of this list, which is why its bench entry below is expected
  // as not owned.
  client->pickable = {kAnnie, kLux, kVladimir};
  enter({kLux, kVladimir, kUnknown}, kAnnie);
  EXPECT_EQ(h.tray->view.status_text, "选人阶段");
  EXPECT_EQ(h.status().status_text, "选人阶段");
  EXPECT_TRUE(h.commands->waits.empty()) << "the phase change skips the wait";
  h.cycle();
  // The panel gets the bench in the client's order and without the own champion. The overlay below
  // gets the own champion too, sorted by rate: Lux 55.73, Annie 53.5, Vladimir 49.69.
  EXPECT_EQ(bench(), (std::vector<BenchHeroDto>{{kLux, "Lux", 55.73f, true},
                                                {kVladimir, "Vladimir", 49.69f, true},
                                                {kUnknown, "#4242", 0.0f, false}}));
  EXPECT_EQ(h.new_log_lines(), std::vector<std::string>{"[选人备战席] 可换英雄: Lux、Vladimir、#4242"});
  const auto shown = overlay();
  EXPECT_TRUE(shown.visible);
  EXPECT_EQ(shown.title, overlay::kChampSelectTitle);
  EXPECT_EQ(titles(shown.hero_ranks), (std::vector<std::string>{"光辉女郎", "黑暗之女", "猩红收割者"}))
      << "the unknown champion is left out of the overlay";
  ASSERT_EQ(shown.hero_ranks.size(), 3u);
  EXPECT_FALSE(shown.hero_ranks[0].is_current);
  EXPECT_TRUE(shown.hero_ranks[1].is_current) << "only the own champion is marked";
  EXPECT_FALSE(shown.hero_ranks[2].is_current);
  // With automatic swapping not turned on, a champion-select cycle ends in the long wait of 900
  // ms.
  EXPECT_EQ(h.commands->waits, std::vector<milliseconds>{milliseconds(900)});

  // Nothing changed: no new list, no log line, the overlay untouched.
  const auto calls = h.overlay_window->calls;
  h.cycle();
  // The harness keeps collecting lines over the whole test, so one line after two cycles means
  // that the second wrote none.
  EXPECT_EQ(h.new_log_lines().size(), 1u);
  EXPECT_EQ(h.overlay_window->calls, calls);
}

// The bench is compared as an ordered list, so swapping two places is enough for a new log line
// and a new overlay list.
TEST_F(ChampSelect, TheSameBenchInAnotherOrderCountsAsAChange) {
  enter({kLux, kAhri}, kAnnie);
  h.cycle();
  const size_t shows = overlay_shows();
  client->session->bench_ids = {kAhri, kLux};
  h.cycle();
  EXPECT_EQ(h.new_log_lines(), (std::vector<std::string>{"[选人备战席] 可换英雄: Lux、Ahri",
                                                         "[选人备战席] 可换英雄: Ahri、Lux"}));
  ASSERT_EQ(bench().size(), 2u);
  EXPECT_EQ(bench()[0].id, kAhri);
  // The ranking by rate comes out the same for both orders, so the titles cannot reveal the
  // rebuild; the additional "show" call does.
  EXPECT_EQ(overlay_shows(), shows + 1) << "the overlay list is rebuilt as well";
  EXPECT_EQ(overlay_titles(), (std::vector<std::string>{"光辉女郎", "黑暗之女", "九尾妖狐"}));
}

TEST_F(ChampSelect, AnEmptyBenchGivesOneEmptyListAndNoLogLine) {
  enter({kLux}, kAnnie);
  h.cycle();
  client->session->bench_ids.clear();
  h.cycle();
  EXPECT_TRUE(bench().empty());
  EXPECT_EQ(h.new_log_lines().size(), 1u) << "only the first, non-empty bench was logged";
  EXPECT_EQ(overlay_titles(), std::vector<std::string>{"黑暗之女"}) << "the own champion alone";
  // A second empty reading is no change: the panel's list is not written again.
  h.panel->update_status([](web_panel::AppStatusDto& s) { s.bench_champions = {BenchHeroDto{1, "marker", 0, false}}; });
  // The marker row planted above would be lost if the worker wrote its empty list again, so its
  // survival proves that this cycle wrote nothing.
  h.cycle();
  EXPECT_EQ(bench().size(), 1u);
}

// An empty bench equals the empty list that the worker starts from, so it is no change even in the
// first cycle.
TEST_F(ChampSelect, AnEmptyBenchOnEntryWritesNothing) {
  enter({}, kUnknown);
  h.panel->update_status([](web_panel::AppStatusDto& s) { s.bench_champions = {BenchHeroDto{1, "marker", 0, false}}; });
  h.cycle();
  EXPECT_EQ(bench().size(), 1u);
  EXPECT_TRUE(h.new_log_lines().empty());
  EXPECT_EQ(overlay_shows(), 0u) << "nothing the statistics know: the overlay is not shown";
  // The ids kept for the overlay begin with the own champion and hold it even when the statistics
  // do not know it and no row can be drawn.
  EXPECT_EQ(h.state->champ_select.shown_bench_ids, Ids{kUnknown});
}

TEST_F(ChampSelect, ThePickableListIsReadAgainWhileItIsEmpty) {
  enter({kLux, kAhri}, kAnnie);  // entering reads it once
  // The client returns an empty list here, so the read on entry does not settle the matter and the
  // next cycles ask again.
  EXPECT_EQ(client->pickable_reads, 1);
  h.cycle();
  EXPECT_EQ(client->pickable_reads, 2);
  EXPECT_TRUE(bench()[0].owned) << "an empty list counts every champion as owned";
  client->pickable = {kAhri};
  h.cycle();
  EXPECT_EQ(client->pickable_reads, 3);
  h.cycle();
  EXPECT_EQ(client->pickable_reads, 3) << "read no more once it holds ids";
  // Reordering the bench makes it count as changed, so the list is written anew with the ids now
  // held. Lux is not among them and turns from owned to not owned.
  client->session->bench_ids = {kAhri, kLux};
  h.cycle();
  EXPECT_EQ(bench(), (std::vector<BenchHeroDto>{{kAhri, "Ahri", 53.27f, true}, {kLux, "Lux", 55.73f, false}}));
}

// Annie is not on the wish list, so the whole list is open: Lux is asked for first and refused,
// and Ahri has to wait for the pause to pass.
TEST_F(ChampSelect, AFailedSwapIsLoggedNeverRetriedAndTheNextComesNoSoonerThan900Ms) {
  swap_on({kLux, kAhri});
  client->refused = {kLux};
  enter({kVladimir, kLux, kAhri}, kAnnie);
  h.cycle();
  EXPECT_EQ(client->swapped_ids(), Ids{kLux});
  EXPECT_EQ(h.new_log_lines().back(), "[自动抢备战席] 尝试换取 Lux (id=99) -> 跳过（未拥有/已被抢）");
  EXPECT_EQ(h.state->champ_select.failed_swap_ids, Ids{kLux});
  // While there is something to swap for, the cycles come every 200 ms. The pause between two
  // attempts is kept separately and spans several cycles.
  EXPECT_EQ(h.commands->waits.back(), milliseconds(200));

  for (int i = 0; i < 4; ++i) cycle_after(milliseconds(200));  // 800 ms after the attempt
  EXPECT_EQ(client->swapped_ids(), Ids{kLux}) << "no attempt within 0.9 s";
  // Now 899 ms have passed since the first attempt, the last moment at which a second one would be
  // too early. One more millisecond allows it.
  cycle_after(milliseconds(99));
  EXPECT_EQ(client->swapped_ids(), Ids{kLux});
  cycle_after(milliseconds(1));
  ASSERT_EQ(client->swapped_ids(), (Ids{kLux, kAhri}));
  EXPECT_EQ(client->swaps[1].second - client->swaps[0].second, milliseconds(900));
  EXPECT_EQ(h.new_log_lines().back(), "[自动抢备战席] 尝试换取 Ahri (id=103) -> 成功");
  EXPECT_EQ(client->session->own_champion_id, kAhri);

  // Ahri is now the own champion and ranks above everything left: no more swaps.
  for (int i = 0; i < 10; ++i) cycle_after(milliseconds(200));
  // Lux still stands above Ahri on the wish list and is still on the bench; its entry among the
  // failed ids keeps it from being asked for again.
  EXPECT_EQ(client->swapped_ids(), (Ids{kLux, kAhri}));
  // The id is stored once, however many cycles have passed over it since.
  EXPECT_EQ(std::count(h.state->champ_select.failed_swap_ids.begin(), h.state->champ_select.failed_swap_ids.end(), kLux),
            1);
}

TEST_F(ChampSelect, TheOwnChampionFirstOnTheWishListIsNeverSwappedAway) {
  swap_on({kAnnie, kLux});
  enter({kLux}, kAnnie);
  // Steps of 1000 ms lie beyond the pause of 900 ms, so the pause cannot be the reason that no
  // swap happens.
  for (int i = 0; i < 6; ++i) cycle_after(milliseconds(1000));
  EXPECT_TRUE(client->swaps.empty());
}

// Annie's place in the list is 1, so only Lux at 0 may be requested. Ahri at 2 would be a step
// down and is left alone while it is the only one on the bench.
TEST_F(ChampSelect, OnlyChampionsRankedAboveTheOwnOneAreRequested) {
  swap_on({kLux, kAnnie, kAhri});
  enter({kAhri}, kAnnie);
  h.cycle();
  EXPECT_TRUE(client->swaps.empty());
  client->session->bench_ids = {kAhri, kLux};
  // 200 ms are enough here, because the pause runs from an attempt and none has been made yet.
  cycle_after(milliseconds(200));
  EXPECT_EQ(client->swapped_ids(), Ids{kLux});
}

// Lux comes first on the wish list but is missing from a pickable list that is not empty, so the
// choice falls through to Ahri without an attempt for Lux.
TEST_F(ChampSelect, AChampionNotPickableIsNotRequested) {
  swap_on({kLux, kAhri});
  client->pickable = {kAnnie, kAhri};
  enter({kLux, kAhri}, kAnnie);
  h.cycle();
  EXPECT_EQ(client->swapped_ids(), Ids{kAhri});
}

// Automatic swapping alone is enough to enter champion select and stay in it.
TEST_F(ChampSelect, WithTheDisplayOffTheOverlayIsHiddenEveryCycleAndSwappingGoesOn) {
  swap_on({kLux, kAhri});
  h.state->config.show_champ_select_bench = false;
  client->refused = {kLux};
  enter({kLux, kAhri}, kAnnie);
  // Six cycles leave room for both attempts: if Lux is asked for in the first, the sixth comes
  // 1000 ms later, past the pause of 900 ms.
  for (int cycle = 0; cycle < 6; ++cycle) {
    // Cleared in each round, so that every single cycle has to hide the overlay itself.
    h.overlay_window->calls.clear();
    cycle_after(milliseconds(200));
    EXPECT_EQ(h.overlay_window->calls, std::vector<std::string>{"hide"}) << cycle;
    EXPECT_EQ(h.commands->waits.back(), milliseconds(200));
  }
  EXPECT_EQ(client->swapped_ids(), (Ids{kLux, kAhri}));
  EXPECT_FALSE(overlay().visible);
}

// An empty wish list makes the switch ineffective: the wait is the long one, as with swapping
// turned off.
TEST_F(ChampSelect, WithoutAWishListTheCycleWaits900MsAndNothingIsSwapped) {
  h.state->config.auto_bench_swap = true;
  enter({kLux}, kAnnie);
  h.cycle();
  EXPECT_TRUE(client->swaps.empty());
  EXPECT_EQ(h.commands->waits, std::vector<milliseconds>{milliseconds(900)});
}

TEST_F(ChampSelect, TiesAndNaNKeepBenchOrderInTheOverlay) {
  set_win_rate(kLux, 50.0f);
  set_win_rate(kAhri, 50.0f);
  set_win_rate(kAshe, kNaN);
  set_win_rate(kMasterYi, 60.0f);
  // Own champion Annie (53.5) first, then the bench; Ashe's NaN keeps its place.
  enter({kLux, kAshe, kAhri, kMasterYi}, kAnnie);
  h.cycle();
  // The rows enter as Annie 53.5, Lux 50, Ashe NaN, Ahri 50, Master Yi 60. Ashe stays at index 2,
  // and the rest fill the other places as 60, 53.5, 50, 50, with Lux before Ahri as on the bench.
  EXPECT_EQ(overlay_titles(), (std::vector<std::string>{"无极剑圣", "黑暗之女", "寒冰射手", "光辉女郎", "九尾妖狐"}));
}

TEST_F(ChampSelect, TheGameStartingLeavesForTheGameWithoutTheGameStartLine) {
  swap_on({kLux});
  // The refusal leaves an entry among the failed ids, so the check after the change of phase shows
  // that leaving clears them.
  client->refused = {kLux};
  enter({kLux}, kAnnie);
  h.cycle();
  ASSERT_FALSE(h.state->champ_select.failed_swap_ids.empty());
  const size_t lines = h.new_log_lines().size();
  // The session is still there when the game appears, so a running game takes precedence over an
  // ongoing champion select.
  h.live->game = live_client::ActiveGame{"黑暗之女", "CHERRY", {"盲僧", "寒冰射手"}};
  h.cycle();
  EXPECT_EQ(h.state->phase, WorkerPhase::InGame);
  EXPECT_EQ(h.new_log_lines().size(), lines) << "no \"[对局开始]\" line from champion select";
  EXPECT_EQ(h.tray->view.status_text, "对局中 - 黑暗之女");
  const auto status = h.status();
  EXPECT_EQ(status.status_text, "对局中 - 黑暗之女");
  EXPECT_EQ(status.current_champion, "黑暗之女");
  EXPECT_TRUE(status.bench_champions.empty());
  EXPECT_EQ(h.state->enemy_champions, (std::vector<std::string>{"盲僧", "寒冰射手"}));
  EXPECT_TRUE(h.state->champ_select.failed_swap_ids.empty());
  EXPECT_TRUE(h.state->champ_select.last_bench_ids.empty());
  EXPECT_EQ(h.fetches->fetches, (std::vector<bool>{false, false})) << "one on entry, one for the game";
  EXPECT_FALSE(overlay().visible);
  EXPECT_EQ(h.overlay_window->calls.back(), "hide");
  EXPECT_TRUE(h.guide_published()) << "the build guide is published";
}

TEST_F(ChampSelect, TheGameStartOpensThePanelWhenAsked) {
  h.state->config.auto_open_match_panel = true;
  // Turns the build guide off, so the checks below show that opening the panel does not depend on
  // it.
  h.state->config.show_build_and_enemy_tips = false;
  enter({kLux}, kAnnie);
  h.live->game = live_client::ActiveGame{"黑暗之女", "CHERRY", {}};
  h.cycle();
  EXPECT_EQ(h.ui_kinds(), std::vector<app::UiEventKind>{app::UiEventKind::ShowMainWindow});
  EXPECT_FALSE(h.guide_published());
}

// A poll without a session, while no game is running, means that champion select was left. Both
// remembered id lists are emptied, so the next one starts afresh.
TEST_F(ChampSelect, TheSessionEndingGoesBackToIdle) {
  enter({kLux}, kAnnie);
  h.cycle();
  client->session.reset();
  h.cycle();
  EXPECT_EQ(h.state->phase, WorkerPhase::Idle);
  EXPECT_EQ(h.tray->view.status_text, "待机中");
  EXPECT_EQ(h.status().status_text, "待机中");
  EXPECT_TRUE(bench().empty());
  EXPECT_FALSE(overlay().visible);
  EXPECT_TRUE(h.state->champ_select.last_bench_ids.empty());
  EXPECT_TRUE(h.state->champ_select.shown_bench_ids.empty());
}

// The session object still exists in the test's client; losing the pointer to it must end the
// phase just as a missing session does.
TEST_F(ChampSelect, WithoutAClientChampionSelectEnds) {
  enter({kLux}, kAnnie);
  h.state->lcu.reset();
  h.cycle();
  EXPECT_EQ(h.state->phase, WorkerPhase::Idle);
  EXPECT_EQ(h.status().status_text, "待机中");
}

// Either feature alone keeps the phase going, so it ends only when both are off. The client still
// reports its session here, which leaves the configuration as the cause.
TEST_F(ChampSelect, TurningBothFeaturesOffEndsChampionSelect) {
  swap_on({kLux});
  client->refused = {kLux};
  enter({kLux}, kAnnie);
  h.cycle();
  h.state->config.show_champ_select_bench = false;
  h.state->config.auto_bench_swap = false;
  h.cycle();
  EXPECT_EQ(h.state->phase, WorkerPhase::Idle);
  EXPECT_EQ(h.tray->view.status_text, "待机中");
  EXPECT_TRUE(h.state->champ_select.failed_swap_ids.empty());
  EXPECT_FALSE(overlay().visible);
}

TEST_F(ChampSelect, ANewChampionSelectWithTheSameBenchShowsTheOverlayAndForgetsFailures) {
  swap_on({kLux});
  client->refused = {kLux};
  enter({kLux, kAhri}, kAnnie);
  h.cycle();
  // Kept so that the second champion select has the same bench and own champion, the case in which
  // a comparison with old ids would find no change.
  const auto session = client->session;
  client->session.reset();
  h.cycle();
  ASSERT_EQ(h.state->phase, WorkerPhase::Idle);
  ASSERT_FALSE(overlay().visible);
  h.state->champ_select.shown_bench_ids = {kAnnie, kLux, kAhri};  // as if the way out had kept it
  // Both lists are filled by hand after the way out, so the checks below pass only if entering
  // clears them as well.
  h.state->champ_select.failed_swap_ids = {kLux};
  client->session = session;
  client->refused.clear();
  // The step also takes the clock past the 900 ms pause that began with the first attempt, so the
  // pause cannot hold back the second one.
  cycle_after(milliseconds(1500));
  ASSERT_EQ(h.state->phase, WorkerPhase::ChampSelect);
  h.cycle();
  EXPECT_TRUE(overlay().visible) << "the same ids as before are shown again";
  // The swap for Lux does not alter this order: the same three champions are ranked, whichever of
  // them is the own one.
  EXPECT_EQ(overlay_titles(), (std::vector<std::string>{"光辉女郎", "黑暗之女", "九尾妖狐"}));
  EXPECT_EQ(client->swapped_ids(), (Ids{kLux, kLux})) << "the failure of the last champion select is forgotten";
  EXPECT_EQ(bench().size(), 2u) << "the bench is published again";
}

}  // namespace
