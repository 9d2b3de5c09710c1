// The image routes of the panel: "/api/icon/", "/api/item/", "/api/spell/",
// "/api/augment/", "/api/augment_lg/" and "/api/augment_by_name?name=".

#include "web_panel/image_proxy.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "base/unicode.h"
#include "lcu/lcu.h"
#include "web_panel/handlers.h"
#include "web_panel/reply.h"
#include "web_panel/request.h"
#include "web_panel/server.h"

namespace web_panel {

namespace {

constexpr std::string_view kCdnGameData = "/latest/plugins/rcp-be-lol-game-data/global/default/";

// A client game-data document and the CDN's copy of it.
struct AssetDocument {
  std::string_view client_path;
  std::string_view cdn_path;
};
constexpr AssetDocument kItemsDocument{"/lol-game-data/assets/v1/items.json",
                                       "/latest/plugins/rcp-be-lol-game-data/global/default/v1/items.json"};
constexpr AssetDocument kSpellsDocument{"/lol-game-data/assets/v1/summoner-spells.json",
                                        "/latest/plugins/rcp-be-lol-game-data/global/default/v1/summoner-spells.json"};
constexpr AssetDocument kAugmentsDocument{"/lol-game-data/assets/v1/cherry-augments.json",
                                          "/latest/plugins/rcp-be-lol-game-data/global/zh_cn/v1/cherry-augments.json"};

// A JSON integer within 32 bits, else 0.
int32_t integer_id(const nlohmann::json& record) {
  const auto found = record.find("id");
  if (found == record.end() || !found->is_number_integer()) return 0;
  if (found->is_number_unsigned()) {
    const auto value = found->get<uint64_t>();
    return value <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) ? static_cast<int32_t>(value) : 0;
  }
  const auto value = found->get<int64_t>();
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) return 0;
  return static_cast<int32_t>(value);
}

std::string text_field(const nlohmann::json& record, const char* name) {
  const auto found = record.find(name);
  if (found == record.end() || !found->is_string()) return {};
  return found->get<std::string>();
}

template <class Visit>
void for_each_record(const nlohmann::json& document, Visit visit) {
  if (!document.is_array()) return;
  for (const auto& record : document) {
    if (record.is_object()) visit(record);
  }
}

void reply_png(platform::Socket& conn, std::string_view bytes) { write_response(conn, "200 OK", kPng, bytes); }

// The icon routes' own not-found reply: plain text, empty body.
void reply_no_icon(platform::Socket& conn) { write_response(conn, "404 Not Found", "text/plain", ""); }

// The id of "<id>.png": a positive 32-bit number, optional sign; nothing
// for anything else, a query included.
std::optional<int32_t> png_id(std::string_view params) {
  if (!params.ends_with(".png")) return std::nullopt;
  const auto id = parse_i32(params.substr(0, params.size() - 4));
  if (!id || *id < 1) return std::nullopt;
  return id;
}

template <class Key>
std::optional<std::string> cached(const base::Synchronized<std::map<Key, std::string>>& cache, const Key& key) {
  return cache.with_lock([&](const std::map<Key, std::string>& bytes) -> std::optional<std::string> {
    const auto found = bytes.find(key);
    if (found == bytes.end()) return std::nullopt;
    return found->second;
  });
}

template <class Key>
void keep(base::Synchronized<std::map<Key, std::string>>& cache, const Key& key, const std::string& bytes) {
  cache.with_lock([&](std::map<Key, std::string>& held) { held[key] = bytes; });
}

// Loads the map on its first use and looks `key` up, holding the map's lock
// through the load so that concurrent requests wait for its outcome.
template <class Map, class Build, class Key, class Pick>
std::optional<std::string> asset_path(base::Synchronized<std::optional<Map>>& cell, const ConnContext& ctx,
                                      const AssetDocument& document, Build build, const Key& key, Pick pick) {
  return cell.with_lock([&](std::optional<Map>& loaded) -> std::optional<std::string> {
    if (!loaded) {
      std::optional<nlohmann::json> value;
      if (ctx.lcu) value = ctx.lcu->get_json_value(document.client_path);
      if (!value) {
        value = fetch_cd_json(ctx.outside->cdn_agent, ctx.outside->asset_cdn_base + std::string(document.cdn_path));
      }
      if (value && value->is_array()) {
        Map map = build(*value);
        if (!map.empty()) loaded = std::move(map);
      }
    }
    if (!loaded) return std::nullopt;
    const auto found = loaded->find(key);
    if (found == loaded->end()) return std::nullopt;
    std::string path = pick(found->second);
    if (path.empty()) return std::nullopt;
    return path;
  });
}

// The icon at a client asset path: from the client when it gives it (kept
// under `cache_key`), else a redirect to the CDN's copy.
void serve_asset(platform::Socket& conn, const ConnContext& ctx, const std::string& cache_key,
                 const std::string& path) {
  if (ctx.lcu && is_client_asset_path(path)) {
    if (auto bytes = ctx.lcu->get_bytes(path)) {
      keep(ctx.icons->icon_bytes, cache_key, *bytes);
      return reply_png(conn, *bytes);
    }
  }
  write_redirect(conn, lcu_path_to_cd_url(ctx.outside->asset_cdn_base, path));
}

// The item, spell and augment routes by id.
template <class Map, class Build, class Pick>
void serve_icon_by_id(platform::Socket& conn, const ConnContext& ctx, std::string_view params,
                      const std::string& cache_prefix, base::Synchronized<std::optional<Map>>& cell,
                      const AssetDocument& document, Build build, Pick pick) {
  const auto id = png_id(params);
  if (!id) return reply_no_icon(conn);
  const std::string key = cache_prefix + std::to_string(*id);
  if (auto bytes = cached(ctx.icons->icon_bytes, key)) return reply_png(conn, *bytes);
  const auto path = asset_path(cell, ctx, document, build, *id, pick);
  if (!path) return reply_no_icon(conn);
  serve_asset(conn, ctx, key, *path);
}

const std::string& whole(const std::string& path) { return path; }
const std::string& small_icon(const std::pair<std::string, std::string>& paths) { return paths.first; }
const std::string& large_icon(const std::pair<std::string, std::string>& paths) { return paths.second; }

}  // namespace

platform::HttpAgentOptions OutsideSources::default_cdn_agent_options() {
  platform::HttpAgentOptions options;
  options.connect_timeout = base::Millis(4000);
  options.read_timeout = base::Millis(8000);
  options.follow_redirects = true;
  return options;
}

bool is_client_asset_path(std::string_view path) {
  return path.starts_with(kClientAssetPrefix) && lcu::is_valid_api_path(path);
}

std::string lcu_path_to_cd_url(std::string_view cdn_base, std::string_view path) {
  while (path.starts_with(kClientAssetPrefix)) path.remove_prefix(kClientAssetPrefix.size());
  while (path.starts_with('/')) path.remove_prefix(1);
  return std::string(cdn_base) + std::string(kCdnGameData) + base::to_lower(path);
}

std::optional<nlohmann::json> fetch_cd_json(const platform::HttpAgentOptions& options, const std::string& address) {
  auto agent = platform::HttpAgent::create(options);
  if (!agent) return std::nullopt;
  const auto response = (*agent)->get(address);
  if (!response.ok() || response.truncated) return std::nullopt;
  auto value = nlohmann::json::parse(response.body, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

IdPathMap id_paths_from_assets(const nlohmann::json& document) {
  IdPathMap map;
  for_each_record(document, [&](const nlohmann::json& record) {
    const int32_t id = integer_id(record);
    std::string path = text_field(record, "iconPath");
    if (id >= 1 && !path.empty()) map[id] = std::move(path);
  });
  return map;
}

AugmentPathMap augment_paths_from_assets(const nlohmann::json& document) {
  AugmentPathMap map;
  for_each_record(document, [&](const nlohmann::json& record) {
    const int32_t id = integer_id(record);
    std::string small = text_field(record, "augmentSmallIconPath");
    std::string large = text_field(record, "augmentLargeIconPath");
    if (large.empty()) large = small;
    if (id >= 1 && !small.empty()) map[id] = {std::move(small), std::move(large)};
  });
  return map;
}

NamePathMap augment_names_from_assets(const nlohmann::json& document) {
  NamePathMap map;
  for_each_record(document, [&](const nlohmann::json& record) {
    std::string name = normalize_aug_key(text_field(record, "nameTRA"));
    std::string path = text_field(record, "augmentSmallIconPath");
    if (!name.empty() && !path.empty()) map.emplace(std::move(name), std::move(path));  // the first one stays
  });
  return map;
}

void serve_champion_icon(platform::Socket& conn, const ConnContext& ctx, std::string_view params) {
  // The route's match has checked the id already.
  const auto id = parse_i32(params);
  if (!id || *id < 1) return write_not_found(conn);
  if (auto bytes = cached(ctx.icons->champion_icons, *id)) return reply_png(conn, *bytes);
  const std::string file = "v1/champion-icons/" + std::to_string(*id) + ".png";
  if (ctx.lcu) {
    if (auto bytes = ctx.lcu->get_bytes(std::string(kClientAssetPrefix) + file)) {
      keep(ctx.icons->champion_icons, *id, *bytes);
      return reply_png(conn, *bytes);
    }
  }
  write_redirect(conn, ctx.outside->asset_cdn_base + std::string(kCdnGameData) + file);
}

void serve_item_icon(platform::Socket& conn, const ConnContext& ctx, std::string_view params) {
  serve_icon_by_id(conn, ctx, params, "item_", ctx.icons->items, kItemsDocument, id_paths_from_assets, whole);
}

void serve_spell_icon(platform::Socket& conn, const ConnContext& ctx, std::string_view params) {
  serve_icon_by_id(conn, ctx, params, "spell_", ctx.icons->spells, kSpellsDocument, id_paths_from_assets, whole);
}

void serve_augment_icon(platform::Socket& conn, const ConnContext& ctx, std::string_view params) {
  serve_icon_by_id(conn, ctx, params, "aug_sm_", ctx.icons->augments, kAugmentsDocument, augment_paths_from_assets,
                   small_icon);
}

void serve_augment_large_icon(platform::Socket& conn, const ConnContext& ctx, std::string_view params) {
  serve_icon_by_id(conn, ctx, params, "aug_lg_", ctx.icons->augments, kAugmentsDocument, augment_paths_from_assets,
                   large_icon);
}

void serve_augment_icon_by_name(platform::Socket& conn, const ConnContext& ctx, std::string_view params) {
  const std::string name = normalize_aug_key(percent_decode(first_value(params)));
  if (name.empty()) return reply_no_icon(conn);
  const std::string key = "aug_name_" + name;
  if (auto bytes = cached(ctx.icons->icon_bytes, key)) return reply_png(conn, *bytes);
  const auto path =
      asset_path(ctx.icons->augment_names, ctx, kAugmentsDocument, augment_names_from_assets, name, whole);
  if (!path) return reply_no_icon(conn);
  serve_asset(conn, ctx, key, *path);
}

}  // namespace web_panel
