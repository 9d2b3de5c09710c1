// Read-only look-ups over the database: badges, archetypes, champions, augments.

#include <algorithm>
#include <array>
#include <string>

#include "base/unicode.h"
#include "matcher/database.h"

namespace matcher {
namespace {

// A rule with fewer than five keywords leaves the remaining slots as empty views, which a search
// must skip.
struct ArchetypeRule {
  std::array<std::string_view, 5> keywords;
  std::string_view label;
};

// Tried in order; the first rule with a keyword in the text wins.
constexpr ArchetypeRule kArchetypeRules[] = {
    {{"暴击", "珠光", "易损"}, "暴击流"},
    {{"技能极速", "冷却", "循环", "尤里卡", "面包"}, "极速CD流"},
    {{"生命值", "坦克", "歌利亚", "护甲"}, "坦克血量流"},
    {{"攻击速度", "普攻", "双刀", "踢踏舞"}, "攻速特效流"},
    {{"治疗", "吸血", "护盾"}, "续航回血流"},
};

// Tries the id as key before the name, so statistics keyed either way are found. The result points
// into the map and lasts only as long as that entry.
const AugmentStat* find_stat(const TextMap<AugmentStat>& stats, const MatchedAugment& m) {
  if (auto it = stats.find(m.id); it != stats.end()) return &it->second;
  if (auto it = stats.find(m.name); it != stats.end()) return &it->second;
  return nullptr;
}

Recommendation from_stat(const MatchedAugment& m, const AugmentStat& stat, uint8_t source) {
  Recommendation r;
  r.name = m.name;
  r.grade = stat.grade;
  r.note = stat.note;
  r.synergy_item = stat.synergy_item;
  r.pick_rate = stat.pick_rate;
  r.score = stat.score;
  r.source = source;
  return r;
}

}  // namespace

// Searches the name and the description of the first augment with exactly that name. An unknown
// name leaves the description empty and is still classified by its own words.
std::optional<std::string> AugmentDatabase::classify_archetype(std::string_view name) const {
  std::string_view desc;
  for (const auto& [id, meta] : augments) {
    if (meta.name == name) {
      desc = meta.desc;
      break;
    }
  }
  std::string text;
  text.reserve(name.size() + 1 + desc.size());
  text.append(name).append(" ").append(desc);
  for (const auto& rule : kArchetypeRules) {
    for (std::string_view keyword : rule.keywords) {
      // An empty keyword is found at the start of any text. Without the check, the first rule,
      // which has two unused slots, would win whenever none of its real keywords matched.
      if (!keyword.empty() && text.find(keyword) != std::string::npos) return std::string(rule.label);
    }
  }
  return std::nullopt;
}

Recommendation AugmentDatabase::lookup(std::string_view hero, const MatchedAugment& matched,
                                       const std::vector<std::string>& archetypes) const {
  Recommendation r;
  const ChampionStats* champion = find_champion(hero);
  // A hero with statistics that lack this augment also leaves own null, so the global table is
  // tried next.
  const AugmentStat* own = champion && !champion->augments.empty() ? find_stat(champion->augments, matched) : nullptr;
  const AugmentStat* global = !own && !global_fallback.empty() ? find_stat(global_fallback, matched) : nullptr;
  if (own) {
    r = from_stat(matched, *own, 0);
  } else if (global) {
    r = from_stat(matched, *global, 1);
    // Only an empty note is filled in; a note stored with the global statistics is kept.
    if (r.note.empty()) r.note = "通用强度参考";
  } else {
    r.name = matched.name;
    r.grade = "B";
    r.note = "暂无该沃林样本数据";
    r.pick_rate = 0.0f;
    r.score = 60;
    r.source = 1;
  }
  // The tag is set for all three outcomes above, but only when the augment's archetype is among
  // those passed in. An empty list gives no tag.
  if (auto label = classify_archetype(matched.name);
      label && std::find(archetypes.begin(), archetypes.end(), *label) != archetypes.end()) {
    r.archetype_tag = "★" + *label;
  }
  return r;
}

// The exact map key is tried first, as it needs no scan. Only then are the English aliases
// compared with case ignored, and the first match in map order is returned. The pointer leads into
// champions, so changes to that map can invalidate it.
const ChampionStats* AugmentDatabase::find_champion(std::string_view name) const {
  if (auto it = champions.find(name); it != champions.end()) return &it->second;
  const std::string lowered = base::to_lower(name);
  for (const auto& [title, stats] : champions) {
    // Skipping empty aliases keeps an empty name from matching a champion that has none.
    if (!stats.alias_en.empty() && base::to_lower(std::string_view(stats.alias_en)) == lowered) return &stats;
  }
  return nullptr;
}

// The map is keyed by title, so finding an id takes a scan. The first champion with that id is
// used.
std::optional<HeroRankItem> AugmentDatabase::lookup_hero_by_id(int32_t id, bool is_current) const {
  for (const auto& [title, stats] : champions) {
    if (stats.id != id) continue;
    return HeroRankItem{title, stats.alias_en.empty() ? title : stats.alias_en, stats.win_rate, stats.rank,
                        is_current};
  }
  return std::nullopt;
}

std::optional<AugmentInfo> AugmentDatabase::lookup_augment_by_id(int32_t id) const {
  // Keys are matched as plain decimal text: id 7 finds "7" but not "007".
  auto it = augments.find(std::to_string(id));
  if (it == augments.end()) return std::nullopt;
  return AugmentInfo{it->second.name, it->second.tier, it->second.desc};
}

std::optional<std::string> AugmentDatabase::lookup_augment_desc_by_name(std::string_view name) const {
  const std::string_view wanted = base::trim_white_space(name);
  if (wanted.empty()) return std::nullopt;
  for (const auto& [id, meta] : augments) {
    // An entry without a description is passed over, so a later one with the same name or alias
    // can still supply the text.
    if (meta.desc.empty()) continue;
    if (base::trim_white_space(meta.name) == wanted) return meta.desc;
    for (const auto& alias : meta.aliases) {
      if (base::trim_white_space(alias) == wanted) return meta.desc;
    }
  }
  return std::nullopt;
}

std::vector<std::string> AugmentDatabase::all_augment_names() const {
  std::vector<std::string> names;
  names.reserve(augments.size());
  for (const auto& [id, meta] : augments) names.push_back(meta.name);
  // unique removes only neighbouring duplicates, so equal names must first be sorted next to each
  // other.
  std::stable_sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace matcher
