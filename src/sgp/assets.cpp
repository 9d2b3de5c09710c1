#include "sgp/assets.h"

#include <array>
#include <map>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/unicode.h"
#include "lcu/lcu.h"
#include "matcher/database.h"
#include "sgp/endpoints.h"
#include "sgp/fetcher.h"
#include "sgp/json_read.h"

namespace sgp {

namespace {

std::string replace_all(std::string_view text, std::string_view find, std::string_view with) {
  std::string out;
  out.reserve(text.size());
  size_t from = 0;
  while (true) {
    const size_t at = text.find(find, from);
    if (at == std::string_view::npos) break;
    out.append(text.substr(from, at - from));
    out.append(with);
    from = at + find.size();
  }
  out.append(text.substr(from));
  return out;
}

// Drops tags, "{{...}}" tokens and "%i:...%" value spans; keeps everything else.
std::string strip_markup(std::string_view text) {
  const std::u32string chars = base::utf8_decode(text);
  std::string kept;
  kept.reserve(text.size());
  bool in_tag = false;
  uint8_t depth = 0;
  bool in_value = false;
  const size_t n = chars.size();
  auto at = [&](size_t i) -> char32_t { return i < n ? chars[i] : U'\0'; };
  for (size_t i = 0; i < n; ++i) {
    const char32_t c = chars[i];
    if (c == U'<') {
      in_tag = true;
      continue;
    }
    if (c == U'>' && (in_tag || depth > 0)) {
      in_tag = false;
      continue;
    }
    if (in_tag) continue;
    if (c == U'{' && at(i + 1) == U'{') {
      if (depth < UINT8_MAX) ++depth;
      ++i;
      continue;
    }
    if (c == U'}' && at(i + 1) == U'}' && depth > 0) {
      --depth;
      ++i;
      continue;
    }
    if (depth > 0) continue;
    if (c == U'%' && at(i + 1) == U'i' && at(i + 2) == U':') {
      in_value = true;
      i += 2;
      continue;
    }
    if (c == U'%' && in_value) {
      in_value = false;
      continue;
    }
    if (in_value) continue;
    base::utf8_append(kept, c);
  }
  return kept;
}

// Trimmed non-empty lines joined by single line breaks.
std::string tidy_lines(std::string_view text) {
  std::string out;
  size_t from = 0;
  while (from <= text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = base::trim_white_space(text.substr(from, end - from));
    if (!line.empty()) {
      if (!out.empty()) out.push_back('\n');
      out.append(line);
    }
    from = end + 1;
  }
  return out;
}

std::optional<int32_t> positive_id(const nlohmann::json& element) {
  const auto id = json_read::as_i64(json_read::member(element, "id"));
  if (!id) return std::nullopt;
  const auto low = static_cast<int32_t>(*id);
  if (low <= 0) return std::nullopt;
  return low;
}

// The item and the spell look-up: one table, loaded once under its lock (the
// lock is held through the load, so a second caller waits and finds it filled).
template <class Info, class Number>
std::optional<Info> look_up_named(base::Synchronized<std::optional<std::map<int32_t, Info>>>& cell,
                                  const lcu::LcuClient& lcu, const char* path, const char* number_key,
                                  Number Info::*number, int32_t id) {
  return cell.with_lock([&](std::optional<std::map<int32_t, Info>>& table) -> std::optional<Info> {
    if (!table) {
      std::map<int32_t, Info> loaded;
      if (auto answer = lcu.get_json_value(path); answer && answer->is_array()) {
        for (const nlohmann::json& element : *answer) {
          const auto key = positive_id(element);
          if (!key) continue;
          Info info;
          info.name = json_read::text_or_empty(element, "name");
          info.*number = json_read::i64_or_zero(element, number_key);
          info.description = clean_riot_markup(json_read::text_or_empty(element, "description"));
          loaded[*key] = std::move(info);
        }
      }
      table = std::move(loaded);
    }
    auto it = table->find(id);
    if (it == table->end()) return std::nullopt;
    return it->second;
  });
}

std::string fallback_name(const char* prefix, int32_t id) { return prefix + std::to_string(id); }

std::string rarity_text(const nlohmann::json& element) {
  const auto rarity = json_read::text(element, "rarity");
  if (rarity == "kGold") return "gold";
  if (rarity == "kPrismatic") return "prismatic";
  return "silver";
}

}  // namespace

std::string clean_riot_markup(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kReplacements{{
      {"<br>", "\n"},
      {"<br/>", "\n"},
      {"<br />", "\n"},
      {"</stats>", "\n"},
      {"<li>", "\n• "},
      {"&nbsp;", " "},
      {"{{SpellName}}", "指定"},
      {"{{Item_Keyword_OnHit}}", "攻击特效"},
      {"{{ Item_OnActivation }}", "主动："},
      {"{{ Item_Cooldown }}", ""},
  }};
  std::string replaced(text);
  for (const auto& [find, with] : kReplacements) replaced = replace_all(replaced, find, with);
  return tidy_lines(strip_markup(replaced));
}

GameDetailItem SgpFetcher::resolve_item_info(const lcu::LcuClient& lcu, int32_t id) {
  if (id <= 0) return GameDetailItem{};
  const auto entry = look_up_named(item_table_, lcu, endpoints::kItemsAsset, "priceTotal", &ItemInfo::price, id);
  if (!entry) return GameDetailItem{id, fallback_name("装备 #", id), 0, ""};
  return GameDetailItem{id, entry->name.empty() ? fallback_name("装备 #", id) : entry->name, entry->price,
                        entry->description};
}

GameDetailSpell SgpFetcher::resolve_spell_info(const lcu::LcuClient& lcu, int32_t id) {
  if (id <= 0) return GameDetailSpell{};
  const auto entry =
      look_up_named(spell_table_, lcu, endpoints::kSummonerSpellsAsset, "cooldown", &SpellInfo::cooldown, id);
  if (!entry) return GameDetailSpell{id, fallback_name("召唤师技能 #", id), 0, ""};
  return GameDetailSpell{id, entry->name.empty() ? fallback_name("召唤师技能 #", id) : entry->name, entry->cooldown,
                         entry->description};
}

GameDetailAugment SgpFetcher::resolve_augment_info(const lcu::LcuClient& lcu, const matcher::AugmentDatabase& db,
                                                   int32_t id) {
  GameDetailAugment out{id, "", "", ""};
  if (auto known = db.lookup_augment_by_id(id)) {
    out.name = std::move(known->name);
    out.tier = std::move(known->tier);
    out.desc = std::move(known->desc);
  }
  if (!out.name.empty() && !out.tier.empty() && !out.desc.empty()) return out;

  using AugmentTable = std::optional<std::map<int32_t, AugmentInfo>>;
  const auto entry = augment_table_.with_lock([&](AugmentTable& table) -> std::optional<AugmentInfo> {
    if (!table) {
      std::map<int32_t, AugmentInfo> loaded;
      if (auto answer = lcu.get_json_value(endpoints::kAugmentsAsset); answer && answer->is_array()) {
        for (const nlohmann::json& element : *answer) {
          const auto key = positive_id(element);
          if (!key) continue;
          AugmentInfo info;
          info.name = json_read::text_or_empty(element, "nameTRA");
          info.rarity = rarity_text(element);
          if (auto summary = json_read::non_empty_text(element, "summaryDescription")) {
            info.description = std::move(*summary);
          } else {
            info.description = json_read::text_or_empty(element, "desc");
          }
          loaded[*key] = std::move(info);
        }
      }
      table = std::move(loaded);
    }
    if (auto it = table->find(id); it != table->end()) return it->second;
    return std::nullopt;
  });
  if (entry) {
    if (out.name.empty()) out.name = entry->name;
    if (out.tier.empty()) out.tier = entry->rarity;
    if (out.desc.empty() && !entry->description.empty()) out.desc = clean_riot_markup(entry->description);
  }

  if (out.desc.empty() && !out.name.empty()) {
    if (auto found = db.lookup_augment_desc_by_name(out.name)) out.desc = std::move(*found);
  }
  if (out.name.empty()) out.name = fallback_name("沃林 #", id);
  if (out.tier.empty()) out.tier = "silver";
  return out;
}

}  // namespace sgp
