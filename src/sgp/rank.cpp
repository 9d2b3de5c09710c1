#include "sgp/rank.h"

#include <algorithm>
#include <array>

#include "base/numeric.h"
#include "sgp/json_read.h"
#include "sgp/saturating.h"

namespace sgp {

namespace {

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

float division_points(const std::string& division) {
  if (division == "I") return 225.0f;
  if (division == "II") return 150.0f;
  if (division == "IV") return 0.0f;
  return 75.0f;
}

struct TierName {
  const char* tier;
  const char* name;
};

constexpr std::array<TierName, 10> kTierNames{{
    {"IRON", "黑铁"},
    {"BRONZE", "青铜"},
    {"SILVER", "白银"},
    {"GOLD", "黄金"},
    {"PLATINUM", "铂金"},
    {"EMERALD", "翡翠"},
    {"DIAMOND", "钻石"},
    {"MASTER", "大师"},
    {"GRANDMASTER", "宗师"},
    {"CHALLENGER", "王者"},
}};

bool is_apex(const std::string& tier) { return tier == "MASTER" || tier == "GRANDMASTER" || tier == "CHALLENGER"; }

}  // namespace

std::optional<float> tier_to_mmr(std::string_view tier_text, std::string_view division_text, int64_t league_points) {
  const std::string tier = ascii_upper(tier_text);
  const float d = division_points(ascii_upper(division_text));
  const float lp = static_cast<float>(std::max<int64_t>(league_points, 0));
  const float m = std::min(lp, 100.0f) * 0.65f;
  if (tier == "IRON") return (d + 400.0f) + m;
  if (tier == "BRONZE") return (d + 800.0f) + m;
  if (tier == "SILVER") return (d + 1200.0f) + m;
  if (tier == "GOLD") return (d + 1600.0f) + m;
  if (tier == "PLATINUM") return (0.85f * d + 1950.0f) + m;
  if (tier == "EMERALD") return (0.85f * d + 2250.0f) + m;
  if (tier == "DIAMOND") return (d + 2550.0f) + m;
  if (tier == "MASTER") return std::min(0.5f * lp, 450.0f) + 2950.0f;
  if (tier == "GRANDMASTER") return std::min(0.4f * lp, 400.0f) + 3250.0f;
  if (tier == "CHALLENGER") return std::min(0.4f * lp, 450.0f) + 3500.0f;
  return std::nullopt;
}

std::string format_rank_cn(std::string_view tier_text, std::string_view division, int64_t league_points) {
  const std::string tier = ascii_upper(tier_text);
  auto it = std::find_if(kTierNames.begin(), kTierNames.end(), [&](const TierName& t) { return tier == t.tier; });
  if (it == kTierNames.end()) return "";
  std::string out = it->name;
  if (!is_apex(tier)) {
    out += ' ';
    out += division;
  }
  if (league_points >= 0) out += " " + std::to_string(league_points);
  return out;
}

std::string mmr_to_tier_label(float rating) {
  const int32_t r = base::f32_to_i32(rating);
  if (r >= 3500) return "王者";
  if (r >= 3250) return "宗师";
  if (r >= 2950) return "大师";
  struct Band {
    int32_t base;
    int32_t step;
    const char* name;
  };
  static constexpr std::array<Band, 6> kBands{{
      {2550, 100, "钻石"},
      {2250, 75, "翡翠"},
      {1950, 75, "铂金"},
      {1600, 88, "黄金"},
      {1200, 100, "白银"},
      {800, 100, "青铜"},
  }};
  static constexpr std::array<const char*, 4> kDivisions{"IV", "III", "II", "I"};
  for (const Band& band : kBands) {
    if (r < band.base) continue;
    const int32_t index = std::min((r - band.base) / band.step, 3);
    return std::string(band.name) + " " + kDivisions[static_cast<size_t>(index)];
  }
  return "黑铁";
}

std::optional<float> weighted_median(const std::vector<MmrSample>& samples) {
  std::vector<MmrSample> kept;
  for (const MmrSample& s : samples)
    if (s.weight > 0.0f) kept.push_back(s);
  if (kept.empty()) return std::nullopt;
  // Stable insertion sort: a NaN value compares equal to everything and so
  // never moves past another sample.
  for (size_t i = 1; i < kept.size(); ++i) {
    MmrSample current = kept[i];
    size_t j = i;
    while (j > 0 && kept[j - 1].value > current.value) {
      kept[j] = kept[j - 1];
      --j;
    }
    kept[j] = current;
  }
  float total = 0.0f;
  for (const MmrSample& s : kept) total += s.weight;
  const float half = total * 0.5f;
  float running = 0.0f;
  for (const MmrSample& s : kept) {
    running += s.weight;
    if (running >= half) return s.value;
  }
  return kept.back().value;
}

RankSnapshot rank_snapshot_from_ranked_stats(const nlohmann::json& answer) {
  using namespace json_read;
  RankSnapshot snapshot;
  const nlohmann::json* queues = member(answer, "queues");
  if (queues == nullptr || !queues->is_array()) return snapshot;
  std::optional<MmrSample> solo, flex, previous;
  for (const nlohmann::json& queue : *queues) {
    const std::string type = text_or_empty(queue, "queueType");
    const bool is_solo = type == "RANKED_SOLO_5x5";
    if (!is_solo && type != "RANKED_FLEX_SR") continue;
    const std::string tier = text_or_empty(queue, "tier");
    const std::string division = text_or_empty(queue, "division");
    const std::string previous_tier = text_or_empty(queue, "previousSeasonEndTier");
    const std::string previous_division = text_or_empty(queue, "previousSeasonEndDivision");
    const int64_t points = i64_or_zero(queue, "leaguePoints");
    const int64_t games = saturating_add(i64_or_zero(queue, "wins"), i64_or_zero(queue, "losses"));
    const bool seasoned = games >= 15;
    if (auto current = tier_to_mmr(tier, division, points)) {
      if (is_solo) {
        snapshot.solo_rank = format_rank_cn(tier, division, points);
        solo = MmrSample{*current, seasoned ? 1.0f : 0.5f};
      } else {
        snapshot.flex_rank = format_rank_cn(tier, division, points);
        flex = MmrSample{*current, seasoned ? 0.7f : 0.35f};
      }
      continue;
    }
    if (!is_solo && previous) continue;
    if (auto last_season = tier_to_mmr(previous_tier, previous_division, 50)) {
      if (is_solo) {
        snapshot.solo_rank = "上季" + format_rank_cn(previous_tier, previous_division, -1);
        previous = MmrSample{*last_season, 0.65f};
      } else {
        previous = MmrSample{*last_season, 0.5f};
      }
    }
  }
  snapshot.mmr_sample = solo ? solo : flex ? flex : previous;
  return snapshot;
}

}  // namespace sgp
