#include "web_panel/routes.h"

#include <array>
#include <cstdint>

#include "web_panel/request.h"

namespace web_panel {

namespace {

enum class Kind { Exact, ExactOrQuery, Prefix };

struct Entry {
  std::string_view pattern;
  Kind kind;
  Route route;
};

constexpr std::array<Entry, 25> kTable = {{
    {"/hud", Kind::ExactOrQuery, Route::HudPage},
    {"/favicon.ico", Kind::Exact, Route::Favicon},
    {"/api/app_icon.png", Kind::Exact, Route::AppIcon},
    {"/api/yuumi_cat.png", Kind::Exact, Route::MascotImage},
    {"/api/sponsor_qr.jpg", Kind::Exact, Route::SponsorQr},
    {"/api/hud", Kind::ExactOrQuery, Route::Hud},
    {"/api/match", Kind::ExactOrQuery, Route::Match},
    {"/api/status", Kind::ExactOrQuery, Route::Status},
    {"/api/heroes", Kind::ExactOrQuery, Route::Heroes},
    {"/api/augments_list", Kind::ExactOrQuery, Route::AugmentsList},
    {"/api/hero_detail?id=", Kind::Prefix, Route::HeroDetail},
    {"/api/game?id=", Kind::Prefix, Route::Game},
    {"/api/lookup?name=", Kind::Prefix, Route::Lookup},
    {"/api/bench_swap?id=", Kind::Prefix, Route::BenchSwap},
    {"/api/bench_wish?", Kind::Prefix, Route::BenchWish},
    {"/api/picked_augment?", Kind::Prefix, Route::PickedAugment},
    {"/api/action?cmd=", Kind::Prefix, Route::Action},
    {"/api/open_site?site=", Kind::Prefix, Route::OpenSite},
    {"/api/diagnostics", Kind::ExactOrQuery, Route::Diagnostics},
    {"/api/item/", Kind::Prefix, Route::ItemIcon},
    {"/api/spell/", Kind::Prefix, Route::SpellIcon},
    {"/api/augment/", Kind::Prefix, Route::AugmentIcon},
    {"/api/augment_lg/", Kind::Prefix, Route::AugmentLargeIcon},
    {"/api/augment_by_name?name=", Kind::Prefix, Route::AugmentByName},
    {"/api/icon/", Kind::Prefix, Route::ChampionIcon},
}};

bool matches(const Entry& entry, std::string_view target, std::string_view& params) {
  if (!target.starts_with(entry.pattern)) return false;
  std::string_view rest = target.substr(entry.pattern.size());
  switch (entry.kind) {
    case Kind::Exact:
      if (!rest.empty()) return false;
      break;
    case Kind::ExactOrQuery:
      if (!rest.empty() && rest.front() != '?') return false;
      if (!rest.empty()) rest.remove_prefix(1);
      break;
    case Kind::Prefix:
      break;
  }
  params = rest;
  return true;
}

// "/api/icon/" matches only "<positive 32-bit id>.png", the id written with an
// optional sign like every icon id; the id text is its parameter.
bool champion_icon_id(std::string_view rest, std::string_view& id) {
  if (!rest.ends_with(".png")) return false;
  id = rest.substr(0, rest.size() - 4);
  const auto value = parse_i32(id);
  return value && *value > 0;
}

}  // namespace

RouteMatch match_route(std::string_view target) {
  if (target == "/" || target.starts_with("/?")) return {Route::MainPage, target.substr(1)};
  for (const Entry& entry : kTable) {
    std::string_view params;
    if (!matches(entry, target, params)) continue;
    if (entry.route == Route::ChampionIcon) {
      std::string_view id;
      if (!champion_icon_id(params, id)) return {};
      return {Route::ChampionIcon, id};
    }
    return {entry.route, params};
  }
  return {};
}

bool route_acts(Route route) {
  switch (route) {
    case Route::Game:
    case Route::Lookup:
    case Route::BenchSwap:
    case Route::BenchWish:
    case Route::PickedAugment:
    case Route::Action:
    case Route::OpenSite:
    case Route::ItemIcon:
    case Route::SpellIcon:
    case Route::AugmentIcon:
    case Route::AugmentLargeIcon:
    case Route::AugmentByName:
    case Route::ChampionIcon:
      return true;
    default:
      return false;
  }
}

}  // namespace web_panel
