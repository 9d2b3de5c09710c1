/*
 * Looks up one player by typed name and builds a full report with an estimated rating. The query
 * is cleaned and resolved to an account, then history and rank are fetched and a set of games is
 * chosen from the history. Those games give the figures and verdicts, and also the co-players
 * whose ranks serve as rating samples. The estimate blends the weighted median of these ranks with
 * a fixed prior, then shifts it by win rate and KDA. Failing to find the account is the only error
 * returned; missing history or ranks just leave the report thinner.
 */
#include "sgp/player_search.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "base/numeric.h"
#include "base/unicode.h"
#include "lcu/lcu.h"
#include "sgp/endpoints.h"
#include "sgp/fetcher.h"
#include "sgp/grades.h"
#include "sgp/json_read.h"
#include "sgp/rank.h"
#include "sgp/report_rows.h"
#include "sgp/saturating.h"

namespace sgp {

namespace {

constexpr int64_t kMainQueue = 2400;
constexpr int64_t kSecondQueue = 450;
// Serves two purposes: the number of games a queue filter must leave to be used, and the number
// below which no estimate is made from results.
constexpr size_t kMinimumGames = 5;
// Wider than kSplitGames on purpose of the count: a mate met in games 1 and 15 marks game 1 as
// premade, although game 15 itself is never split.
constexpr size_t kPremadeScanGames = 20;
constexpr size_t kSplitGames = 12;
constexpr size_t kGamesPerList = 6;
constexpr size_t kFallbackGames = 5;
constexpr size_t kRankLookupsAtOnce = 4;
constexpr size_t kRecentGames = 6;
constexpr size_t kMatchesShown = 20;
constexpr float kOwnRankFactor = 0.8f;
// The base rating when there are no samples. With samples it acts like extra weight of
// kPriorWeight, so a few ranks can't move the base too far. kPriorMass has to be changed along
// with these two.
constexpr float kPriorRating = 1680.0f;
constexpr float kPriorWeight = 1.8f;
constexpr float kPriorMass = 3024.0f;  // kPriorRating × kPriorWeight
constexpr float kLowestEstimate = 600.0f;
constexpr float kHighestEstimate = 3900.0f;

constexpr const char* kFullWidthNumberSign = "\xEF\xBC\x83";  // U+FF03

const char* const kIncompleteIdError = "请输入完整的「游戏名#编号」，例如：召唤师名称#12345";

// Appends the puuids of one list that are neither empty nor seen, up to the limit.
void add_unseen(const std::vector<std::string>& puuids, float weight, std::unordered_set<std::string>& seen,
                std::vector<CoPlayer>& out) {
  for (const std::string& puuid : puuids) {
    if (out.size() >= kCoPlayerLimit) return;
    // insert() both tests and records the puuid, so a player in several lists keeps the weight of
    // the first list that named them.
    if (puuid.empty() || !seen.insert(puuid).second) continue;
    out.push_back({puuid, weight});
  }
}

// The participants' puuids of one client game record, the searched player left out.
std::vector<std::string> game_participants(const nlohmann::json& record, const std::string& searched) {
  std::vector<std::string> puuids;
  const nlohmann::json* identities = json_read::member(record, "participantIdentities");
  if (identities == nullptr || !identities->is_array()) return puuids;
  for (const nlohmann::json& identity : *identities) {
    const nlohmann::json* player = json_read::member(identity, "player");
    if (player == nullptr || !player->is_object()) continue;
    auto puuid = json_read::non_empty_text(*player, "puuid");
    // Leaving out the searched player matters beyond the result: co_players_from_games takes a
    // puuid found in two lists as a sign of a premade, and the searched player is in all of them.
    if (puuid && *puuid != searched) puuids.push_back(std::move(*puuid));
  }
  return puuids;
}

// Without a '#', find() gives npos and substr returns the whole query.
std::string text_before_hash(const std::string& q) { return q.substr(0, q.find('#')); }

}  // namespace

std::string normalize_search_query(std::string_view typed) {
  const std::string_view trimmed = base::trim_white_space(typed);
  std::string out;
  out.reserve(trimmed.size());
  const std::string_view wide(kFullWidthNumberSign);
  for (size_t i = 0; i < trimmed.size();) {
    // The full-width sign takes three bytes in UTF-8. Near the end substr returns fewer bytes,
    // which can't match, so no extra bounds check is needed; other bytes are copied unchanged.
    if (trimmed.substr(i, wide.size()) == wide) {
      out.push_back('#');
      i += wide.size();
    } else {
      out.push_back(trimmed[i++]);
    }
  }
  return out;
}

// The pointers refer to elements of `history`, which must outlive them and stay unmodified.
std::vector<const RawMatchRecord*> select_search_games(const History& history) {
  auto pick = [&](auto keep) {
    std::vector<const RawMatchRecord*> out;
    for (const RawMatchRecord& record : history)
      if (keep(record)) out.push_back(&record);
    return out;
  };
  // Widens the filter step by step. Three main-queue and two second-queue games make 5, so both
  // queues are used; with only one second-queue game the total is 4 and the whole history is
  // taken.
  auto main = pick([](const RawMatchRecord& r) { return r.queue_id == kMainQueue; });
  if (main.size() >= kMinimumGames) return main;
  auto both = pick([](const RawMatchRecord& r) { return r.queue_id == kMainQueue || r.queue_id == kSecondQueue; });
  if (both.size() >= kMinimumGames) return both;
  return pick([](const RawMatchRecord&) { return true; });
}

CoPlayerPick pick_co_players(const std::vector<const RawMatchRecord*>& selected, const std::string& puuid) {
  std::unordered_map<std::string, size_t> seen_in_games;
  for (size_t i = 0; i < selected.size() && i < kPremadeScanGames; ++i) {
    std::unordered_set<std::string> in_this_game;
    for (const std::string& mate : selected[i]->teammates) {
      // The set makes a mate count once per game even if listed twice. The player's own puuid is
      // skipped because gateway records list it among the teammates, which would make every game
      // look premade.
      if (mate.empty() || mate == puuid || !in_this_game.insert(mate).second) continue;
      ++seen_in_games[mate];
    }
  }
  auto is_premade = [&](const RawMatchRecord& game) {
    return std::any_of(game.teammates.begin(), game.teammates.end(), [&](const std::string& mate) {
      if (mate.empty() || mate == puuid) return false;
      auto it = seen_in_games.find(mate);
      // The game being tested is itself part of the count, so 2 means one other game with the same
      // mate.
      return it != seen_in_games.end() && it->second >= 2;
    });
  };

  std::vector<const RawMatchRecord*> solo, premade;
  for (size_t i = 0; i < selected.size() && i < kSplitGames; ++i) {
    (is_premade(*selected[i]) ? premade : solo).push_back(selected[i]);
  }

  CoPlayerPick pick;
  pick.solo_games = solo.size();
  // Starting with the player's own puuid keeps them from becoming their own sample.
  std::unordered_set<std::string> seen{puuid};
  // Solo games go first: someone met in both kinds of game keeps the solo weight, and solo games
  // fill the limited list before premade ones.
  for (size_t i = 0; i < solo.size() && i < kGamesPerList; ++i)
    add_unseen(solo[i]->all_puuids, kSoloWeight, seen, pick.co_players);
  for (size_t i = 0; i < premade.size() && i < kGamesPerList; ++i)
    add_unseen(premade[i]->all_puuids, kPremadeWeight, seen, pick.co_players);
  return pick;
}

std::vector<CoPlayer> co_players_from_games(const std::vector<std::vector<std::string>>& games,
                                            const std::string& puuid) {
  // Unlike pick_co_players, this counts all participants of a game, opponents included, since the
  // lists carry no teams. A puuid in two lists marks both as premade.
  std::unordered_map<std::string, size_t> lists_holding;
  for (const auto& game : games) {
    const std::set<std::string> distinct(game.begin(), game.end());
    for (const std::string& p : distinct) ++lists_holding[p];
  }
  auto is_premade = [&](const std::vector<std::string>& game) {
    return std::any_of(game.begin(), game.end(), [&](const std::string& p) { return lists_holding[p] >= 2; });
  };
  std::vector<CoPlayer> out;
  std::unordered_set<std::string> seen{puuid};
  for (const auto& game : games)
    if (!is_premade(game)) add_unseen(game, kSoloWeight, seen, out);
  for (const auto& game : games)
    if (is_premade(game)) add_unseen(game, kPremadeWeight, seen, out);
  return out;
}

std::string calibration_note(uint64_t games, size_t samples, size_t solo_games) {
  const std::string s = std::to_string(samples);
  // The first matching line wins, so a small number of games hides a remark on few samples. With
  // 14 games and 3 samples only the games are mentioned.
  if (games < 15) return "样本较少（近" + std::to_string(games) + "场 · " + s + "人校准）";
  if (samples < 4) return "同局有段位样本较少（" + s + "人 · 仅供参考）";
  if (solo_games > 2) return "单排优先 · 中位数校准（" + s + "人有段位）";
  return "含开黑降权 · 中位数校准（" + s + "人有段位）";
}

float estimate_search_rating(const EstimateInputs& in) {
  if (in.games < kMinimumGames) {
    // With too few games the player's own rank stands alone, unweighted. Zero means no estimate,
    // and the caller then leaves the tier blank.
    return in.own_rating ? std::clamp(*in.own_rating, kLowestEstimate, kHighestEstimate) : 0.0f;
  }
  float total_weight = 0.0f;
  for (const MmrSample& s : in.samples) total_weight += s.weight;
  float base = kPriorRating;
  if (auto median = weighted_median(in.samples)) {
    // A median of 2000 with a total weight of 3.2 gives (6400 + 3024) / 5 = 1884.8. More sample
    // weight moves the base closer to the median.
    base = (*median * total_weight + kPriorMass) / (total_weight + kPriorWeight);
  }
  // Adding 5 wins and 5 losses pulls short records towards 50 %: 15 wins in 20 games count as 20 /
  // 30. It also keeps p away from 0 and 1, where the logarithm below has no finite value.
  const float p = std::clamp((static_cast<float>(in.wins) + 5.0f) / (static_cast<float>(in.games) + 10.0f), 0.18f,
                             0.85f);
  // Even odds give 0. For p = 2/3 the odds are 2 and the shift is 920 × 0.301, about +277. The
  // upper limit of 360 is reached near p = 0.71, the lower one near 0.33.
  const float wr = std::clamp(920.0f * std::log10(p / (1.0f - p)), -280.0f, 360.0f);
  // A KDA of 4.8 adds 36. With the base of 1884.8 and the +277 above, the estimate comes to about
  // 2198.
  const float kd = std::clamp(18.0f * (in.kda - 2.8f), -55.0f, 75.0f);
  return std::clamp(kd + (base + wr), kLowestEstimate, kHighestEstimate);
}

namespace {

// The account: the logged-in one for an empty query or "__SELF__", else the
// one the name (and tag) names. The report gets its puuid, name and tag.
base::Result<PlayerReport> own_account(const lcu::LcuClient& lcu) {
  const auto me = lcu.get_json_value(endpoints::kCurrentSummoner);
  if (!me) return base::err("未能读取当前登录账号（请确认游戏客户端已启动且助手以管理员运行）");
  auto puuid = json_read::non_empty_text(*me, "puuid");
  if (!puuid) return base::err("无法获取当前账号 PUUID");
  PlayerReport report;
  report.puuid = std::move(*puuid);
  if (auto game_name = json_read::non_empty_text(*me, "gameName")) {
    report.name = std::move(*game_name);
  } else {
    // An empty "displayName" is kept as an empty name, which history_and_rank can later fill;
    // "我自己" is used only when there is no such text at all.
    report.name = json_read::text(*me, "displayName").value_or("我自己");
  }
  if (auto tag_line = json_read::non_empty_text(*me, "tagLine")) report.tag = "#" + *tag_line;
  return report;
}

base::Result<PlayerReport> named_account(const lcu::LcuClient& lcu, const std::string& q) {
  const size_t hash = q.find('#');
  std::optional<nlohmann::json> account;
  std::string typed_tag;
  if (hash == std::string::npos) {
    account = lcu.get_json_value(endpoints::summoners_by_name(q));
  } else {
    // Both parts are trimmed again because normalizing only strips the ends of the whole query:
    // "Foo # 12" gives "Foo" and "12".
    const std::string name_part(base::trim_white_space(std::string_view(q).substr(0, hash)));
    typed_tag = std::string(base::trim_white_space(std::string_view(q).substr(hash + 1)));
    if (name_part.empty() || typed_tag.empty()) return base::err(kIncompleteIdError);
    account = lcu.get_json_value(endpoints::alias_lookup(name_part, typed_tag));
    // The second attempt uses another endpoint with the trimmed name and tag joined again; it runs
    // only if the first gave no reply.
    if (!account) account = lcu.get_json_value(endpoints::summoners_by_name(name_part + "#" + typed_tag));
  }
  if (!account) return base::err("未找到玩家「" + q + "」（请核对名字与 #编号，或确认客户端已登录）");
  auto puuid = json_read::non_empty_text(*account, "puuid");
  if (!puuid) return base::err("找到了玩家「" + q + "」，但未返回有效 PUUID");
  PlayerReport report;
  report.puuid = std::move(*puuid);
  if (auto game_name = json_read::non_empty_text(*account, "gameName")) {
    report.name = std::move(*game_name);
  } else {
    report.name = json_read::text(*account, "displayName").value_or(text_before_hash(q));
  }
  // The tag from the reply is preferred over the typed one, so the report shows the account's own
  // spelling. A search without '#' has no typed tag to fall back on.
  if (auto tag_line = json_read::non_empty_text(*account, "tagLine")) {
    report.tag = "#" + *tag_line;
  } else if (hash != std::string::npos) {
    report.tag = "#" + typed_tag;
  }
  return report;
}

base::Result<PlayerReport> find_account(const lcu::LcuClient& lcu, const std::string& q) {
  // Expects the normalized query, so input of nothing but white space also means the player's own
  // account.
  return q.empty() || q == kSelfQuery ? own_account(lcu) : named_account(lcu, q);
}

struct HistoryAndRank {
  History history;
  RankSnapshot rank;
};

// History and rank; a report still without a name takes the first one its
// history gives.
HistoryAndRank history_and_rank(SgpFetcher& fetcher, const lcu::LcuClient& lcu, PlayerReport& report) {
  HistoryAndRank found;
  // A failed fetch becomes an empty history. The report is then still built, with 0 games and the
  // hidden-career verdict.
  found.history = fetcher.fetch_history(lcu, fetcher.detect_sgp_creds(lcu), report.puuid).value_or(History{});
  found.rank = fetcher.fetch_player_rank(lcu, report.puuid);
  report.solo_rank = found.rank.solo_rank;
  report.flex_rank = found.rank.flex_rank;
  if (report.name.empty()) {
    const History& history = found.history;
    auto named = std::find_if(history.begin(), history.end(), [](const RawMatchRecord& r) { return !r.name.empty(); });
    if (named != history.end()) {
      report.name = named->name;
      // The tag comes from the same record as the name, but never replaces one the account already
      // gave.
      if (report.tag.empty()) report.tag = named->tag;
    }
  }
  return found;
}

// Carries the unrounded figures on to the estimate, since the report holds only rounded ones.
struct GameFigures {
  uint64_t games = 0;
  int64_t wins = 0;
  float raw_win_rate = 0.0f;  // percent, unrounded
  float raw_kda = 0.0f;       // unrounded
};

// Figures over the selected games, written into the report with the verdicts,
// the recent results, the match list and the champion of the latest game.
GameFigures figures_over_selected_games(const std::vector<const RawMatchRecord*>& selected, const History& history,
                                        const matcher::AugmentDatabase& db, PlayerReport& report) {
  GameFigures figures;
  const uint64_t n = selected.size();
  int64_t wins = 0, kills = 0, deaths = 0, assists = 0;
  for (const RawMatchRecord* game : selected) {
    wins += game->win ? 1 : 0;
    // Saturating sums, so absurd figures in a reply end at the limit instead of overflowing, which
    // is undefined for signed integers.
    kills = saturating_add(kills, game->kills);
    deaths = saturating_add(deaths, game->deaths);
    assists = saturating_add(assists, game->assists);
  }
  const float raw_win_rate = n == 0 ? 0.0f : static_cast<float>(wins) / static_cast<float>(n) * 100.0f;
  // Deaths count as at least 1: 7 kills and 5 assists without a death give 12, and no games at all
  // give 0.
  const float raw_kda =
      static_cast<float>(saturating_add(kills, assists)) / static_cast<float>(std::max<int64_t>(deaths, 1));
  if (n > 0) {
    report.win_rate = base::round_half_away(raw_win_rate * 10.0f) / 10.0f;
    report.kda = base::round_half_away(raw_kda * 100.0f) / 100.0f;
  }
  report.games = n;
  // The streak is read from the whole history, while win rate and game count cover only the
  // selected games. The verdicts get unrounded figures, so rounding can't lift a player over a
  // threshold.
  const Verdict streak = compute_streak(history, raw_win_rate, n);
  const Verdict horse = compute_horse_tier(raw_win_rate, raw_kda, n, streak.type);
  report.streak_text = streak.text;
  report.streak_type = streak.type;
  report.horse_tier = horse.text;
  report.horse_type = horse.type;
  for (size_t i = 0; i < selected.size() && i < kRecentGames; ++i) report.recent.push_back(selected[i]->win ? 1 : 0);
  // The match list also follows the whole history, so the champion shown is that of the latest
  // game in any queue, even one the figures leave out.
  for (size_t i = 0; i < history.size() && i < kMatchesShown; ++i) {
    report.matches.push_back(to_mini_match(history[i], db));
  }
  if (!report.matches.empty()) {
    report.champion_id = report.matches.front().champion_id;
    report.champion_name = report.matches.front().champion_name;
  }
  figures.games = n;
  figures.wins = wins;
  figures.raw_win_rate = raw_win_rate;
  figures.raw_kda = raw_kda;
  return figures;
}

// Co-players, from the histories' participant lists or else from a few game records.
CoPlayerPick co_players(const lcu::LcuClient& lcu, const std::vector<const RawMatchRecord*>& selected,
                        const std::string& puuid) {
  CoPlayerPick pick = pick_co_players(selected, puuid);
  // Happens for histories without participant lists, such as those from the client API. Only the
  // co-players are replaced: solo_games keeps its count, and without teammates to compare every
  // game in the split counted as solo.
  if (pick.co_players.empty()) {
    std::vector<std::vector<std::string>> games;
    for (size_t i = 0; i < selected.size() && i < kFallbackGames; ++i) {
      if (selected[i]->game_id <= 0) continue;
      if (auto record = lcu.get_json_value(endpoints::game_by_id(selected[i]->game_id))) {
        games.push_back(game_participants(*record, puuid));
      }
    }
    pick.co_players = co_players_from_games(games, puuid);
  }
  return pick;
}

// Rating samples: the player's own rank, then the co-players' ranks, four look-ups at a time.
EstimateInputs rating_samples(SgpFetcher& fetcher, const lcu::LcuClient& lcu, const GameFigures& figures,
                              const RankSnapshot& rank, const std::vector<CoPlayer>& co) {
  EstimateInputs inputs;
  inputs.games = figures.games;
  inputs.wins = static_cast<uint64_t>(figures.wins);
  inputs.kda = figures.raw_kda;
  if (rank.mmr_sample) {
    // The plain value is kept for the case of too few games; as a sample the same rank counts with
    // 0.8 of its weight.
    inputs.own_rating = rank.mmr_sample->value;
    inputs.samples.push_back({rank.mmr_sample->value, rank.mmr_sample->weight * kOwnRankFactor});
  }
  // Ten co-players are looked up in rounds of 4, 4 and 2, each round waiting for its slowest
  // request. fetch_player_rank must therefore stay callable from several threads at once.
  for (size_t start = 0; start < co.size(); start += kRankLookupsAtOnce) {
    const size_t end = std::min(co.size(), start + kRankLookupsAtOnce);
    // One slot per thread, so no lock is needed, and the samples keep the co-players' order
    // whichever thread ends first.
    std::vector<std::optional<MmrSample>> found(end - start);
    std::vector<std::thread> threads;
    threads.reserve(end - start);
    for (size_t i = start; i < end; ++i) {
      // `i` and `start` are captured by value because the loop changes `i` while threads run. The
      // rest is by reference and stays valid since all threads are joined within this round.
      auto look_up = [&fetcher, &lcu, &co, &found, i, start] {
        // An exception that left the thread's function would end the whole process.
        try {
          const RankSnapshot snapshot = fetcher.fetch_player_rank(lcu, co[i].puuid);
          if (snapshot.mmr_sample) {
            found[i - start] = MmrSample{snapshot.mmr_sample->value, snapshot.mmr_sample->weight * co[i].weight};
          }
        } catch (...) {
          // A failed look-up gives no sample.
        }
      };
      // If this exception escaped, the vector would destroy threads that are still joinable, which
      // calls std::terminate.
      try {
        threads.emplace_back(look_up);
      } catch (const std::system_error&) {
        // No thread for this one: it gives no sample.
      }
    }
    // Must come before `found` is read: joining is what makes the threads' writes visible here.
    for (std::thread& t : threads) t.join();
    for (const auto& sample : found)
      if (sample) inputs.samples.push_back(*sample);
  }
  return inputs;
}

}  // namespace

base::Result<PlayerReport> SgpFetcher::lookup_player_by_riot_id(const lcu::LcuClient& lcu,
                                                                const matcher::AugmentDatabase& db,
                                                                std::string_view query) {
  const std::string q = normalize_search_query(query);
  auto account = find_account(lcu, q);
  if (!account.ok()) return base::err(account.error());
  PlayerReport report = std::move(account.value());
  report.team = "blue";

  // `found` owns the records that `selected` points to, so it has to live until the last use of
  // `selected`. This step also comes before the figures because it may still fill in the name.
  const HistoryAndRank found = history_and_rank(*this, lcu, report);
  const auto selected = select_search_games(found.history);
  const GameFigures figures = figures_over_selected_games(selected, found.history, db, report);
  const CoPlayerPick pick = co_players(lcu, selected, report.puuid);
  const EstimateInputs inputs = rating_samples(*this, lcu, figures, found.rank, pick.co_players);

  // The sample count includes the player's own rank when there is one.
  report.mmr_note = calibration_note(figures.games, inputs.samples.size(), pick.solo_games);
  const float estimate = estimate_search_rating(inputs);
  report.est_mmr = base::f32_to_u32(base::round_half_away(estimate));
  // The tier is derived from the unrounded estimate, and a rating of 0 leaves it blank.
  if (report.est_mmr != 0) report.est_tier = mmr_to_tier_label(estimate);
  return report;
}

}  // namespace sgp
