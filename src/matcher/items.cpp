/*
 * Turns an item id into text to show. A search of the hero's own paired id and name lists comes
 * first, then a binary search of a fixed table, and last a label built from the number, so
 * item_cn_name has an answer for every id. builtin_item_name gives the table step alone and
 * reports a miss as nullopt.
 */
#include "matcher/items.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "matcher/database.h"

namespace matcher {

namespace {

struct ItemName {
  int32_t id;
  std::string_view name;
};

// Sorted by id for the binary search below.
constexpr std::array<ItemName, 51> kItemNames{{
    {2501, "霸王血铠"},
    {2502, "无终恨意"},
    {2503, "黯炎火炬"},
    {3003, "大天使之杖"},
    {3004, "魔宗"},
    {3031, "无尽之刃"},
    {3032, "育恩塔尔荒野箭"},
    {3036, "多米尼克领主的致意"},
    {3065, "振奋盔甲"},
    {3068, "日炎圣盾"},
    {3078, "三相之力"},
    {3083, "狂徒铠甲"},
    {3084, "心之钢"},
    {3085, "卢安娜的飓风"},
    {3089, "灭世者的死亡之帽"},
    {3094, "疾射火炮"},
    {3100, "巫妖之祸"},
    {3107, "救赎"},
    {3110, "冰霜之心"},
    {3115, "纳什之牙"},
    {3118, "残疫"},
    {3119, "凛冬之临"},
    {3124, "鬼索的狂暴之刃"},
    {3135, "虚空之杖"},
    {3153, "破败王者之刃"},
    {3157, "中娅沙漏"},
    {3161, "朔极之矛"},
    {3222, "米凯尔的祝福"},
    {3508, "夺萃之镰"},
    {4633, "裂隙制造者"},
    {4645, "影焰"},
    {4646, "风暴狂涌"},
    {6333, "死亡之舞"},
    {6610, "焚天"},
    {6617, "月石再生器"},
    {6621, "黎明核心"},
    {6653, "兰德里的折磨"},
    {6655, "卢登的回声"},
    {6657, "时光之杖"},
    {6662, "冰脉护手"},
    {6664, "璀璨回响"},
    {6665, "千变者贾修"},
    {6672, "海妖杀手"},
    {6673, "不朽盾弓"},
    {6676, "收集者"},
    {6692, "星蚀"},
    {6694, "赛瑞尔达的怨恨"},
    {6696, "公理圆弧"},
    {8010, "放血者的诅咒"},
    {124011, "花晓之剑"},
    {126697, "狂妄"},
}};

// A row added out of order stops the build here. Without this check, lower_bound could miss ids
// that are in the table.
static_assert(std::is_sorted(kItemNames.begin(), kItemNames.end(),
                             [](const ItemName& a, const ItemName& b) { return a.id < b.id; }));

// The n-th id belongs to the n-th name; ids past the shorter list take no part.
const std::string* name_in_pair(int32_t item_id, const std::vector<int32_t>& ids,
                                const std::vector<std::string>& names) {
  // With two ids and one name, n is 1, so the second id finds nothing here and the search moves
  // on.
  const size_t n = std::min(ids.size(), names.size());
  for (size_t i = 0; i < n; ++i)
    if (ids[i] == item_id) return &names[i];
  return nullptr;
}

}  // namespace

// The view points at a string literal, so it stays valid for the whole run.
std::optional<std::string_view> builtin_item_name(int32_t item_id) {
  auto it = std::lower_bound(kItemNames.begin(), kItemNames.end(), item_id,
                             [](const ItemName& row, int32_t id) { return row.id < id; });
  // lower_bound gives the first id not below the wanted one: 3033 lands on the row for 3036, so
  // the id must still be compared.
  if (it == kItemNames.end() || it->id != item_id) return std::nullopt;
  return it->name;
}

std::string item_cn_name(int32_t item_id, const ChampionStats& hero) {
  // Array order is the priority. It holds pointers, so the hero's vectors are not copied.
  const std::pair<const std::vector<int32_t>*, const std::vector<std::string>*> pairs[] = {
      {&hero.core_build_ids, &hero.core_build},
      {&hero.alt_build_ids, &hero.alt_build},
      {&hero.late_item_ids, &hero.late_items},
  };
  for (const auto& [ids, names] : pairs)
    if (const std::string* name = name_in_pair(item_id, *ids, *names)) return *name;
  if (auto name = builtin_item_name(item_id)) return std::string(*name);
  return "装备#" + std::to_string(item_id);
}

}  // namespace matcher
