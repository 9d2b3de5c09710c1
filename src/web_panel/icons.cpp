#include "web_panel/icons.h"

#include <system_error>

#include <nlohmann/json.hpp>

#include "base/file.h"
#include "base/unicode.h"
#include "platform/paths.h"
#include "web_panel/request.h"

namespace web_panel {

namespace {

// Member keys that read as a signed 32-bit id of at least 1, with their paths.
template <class Store>
void for_each_id_entry(const nlohmann::json& object, Store store) {
  if (!object.is_object()) return;
  for (const auto& [key, value] : object.items()) {
    const auto id = parse_i32(key);
    if (!id || *id < 1 || !value.is_string()) continue;
    const auto& path = value.template get_ref<const std::string&>();
    if (!path.empty()) store(*id, path);
  }
}

template <class Map>
std::optional<Map> unless_empty(Map map) {
  if (map.empty()) return std::nullopt;
  return map;
}

const nlohmann::json* member(const nlohmann::json& document, const char* name) {
  auto found = document.find(name);
  return found == document.end() ? nullptr : &*found;
}

}  // namespace

std::string normalize_aug_key(std::string_view name) {
  std::u32string kept;
  for (size_t pos = 0; pos < name.size();) {
    const char32_t c = base::next_scalar(name, pos);
    if (base::is_alphanumeric(c)) kept.push_back(c);
  }
  return base::utf8_encode(base::to_lower(kept));
}

IconMaps parse_icon_map(const nlohmann::json& document) {
  IconMaps maps;
  if (!document.is_object()) return maps;
  // nlohmann's objects iterate in ascending byte order of their keys; a later
  // id replaces an earlier one, an earlier name is kept.
  IdPathMap items, spells;
  AugmentPathMap augments;
  NamePathMap names;
  if (auto* object = member(document, "items")) {
    for_each_id_entry(*object, [&](int32_t id, const std::string& path) { items[id] = path; });
  }
  if (auto* object = member(document, "spells")) {
    for_each_id_entry(*object, [&](int32_t id, const std::string& path) { spells[id] = path; });
  }
  if (auto* object = member(document, "augments_by_id")) {
    for_each_id_entry(*object, [&](int32_t id, const std::string& path) { augments[id] = {path, path}; });
  }
  if (auto* object = member(document, "augments_by_name"); object && object->is_object()) {
    for (const auto& [key, value] : object->items()) {
      if (!value.is_string() || value.get_ref<const std::string&>().empty()) continue;
      std::string normalized = normalize_aug_key(key);
      if (!normalized.empty()) names.emplace(std::move(normalized), value.get<std::string>());
    }
  }
  maps.items = unless_empty(std::move(items));
  maps.spells = unless_empty(std::move(spells));
  maps.augments = unless_empty(std::move(augments));
  maps.augment_names = unless_empty(std::move(names));
  return maps;
}

std::optional<IconMaps> load_icon_map(const std::vector<std::filesystem::path>& candidates) {
  for (const auto& path : candidates) {
    const auto text = base::read_file(path);
    if (!text || !base::is_valid_utf8(*text)) continue;
    // The parser would skip a byte-order mark; such a file is not plain JSON here.
    if (text->starts_with("\xEF\xBB\xBF")) continue;
    auto document = nlohmann::json::parse(*text, nullptr, false);
    if (document.is_discarded()) continue;
    return parse_icon_map(document);
  }
  return std::nullopt;
}

std::vector<std::filesystem::path> icon_map_candidates() {
  std::vector<std::filesystem::path> candidates;
  std::error_code error;
  const auto working = std::filesystem::current_path(error);
  if (!error) candidates.push_back(working / "data" / "icon_map.json");
  if (const auto exe = platform::executable_path(); exe && exe->has_parent_path()) {
    candidates.push_back(exe->parent_path() / "data" / "icon_map.json");
  }
  return candidates;
}

void preload(IconState& icons, IconMaps maps) {
  const auto fill = [](auto& cell, auto& map) {
    if (!map) return;
    cell.set(std::move(map));
  };
  fill(icons.items, maps.items);
  fill(icons.spells, maps.spells);
  fill(icons.augments, maps.augments);
  fill(icons.augment_names, maps.augment_names);
}

}  // namespace web_panel
