#pragma once
// The route table of the panel server: which handler serves a request target.

#include <string_view>

namespace web_panel {

enum class Route {
  MainPage,
  HudPage,
  Favicon,
  AppIcon,
  MascotImage,
  SponsorQr,
  Hud,
  Match,
  Status,
  Heroes,
  AugmentsList,
  HeroDetail,
  Game,
  Lookup,
  BenchSwap,
  BenchWish,
  PickedAugment,
  Action,
  OpenSite,
  Diagnostics,
  ItemIcon,
  SpellIcon,
  AugmentIcon,
  AugmentLargeIcon,
  AugmentByName,
  ChampionIcon,
  NotFound,
};

struct RouteMatch {
  Route route = Route::NotFound;
  // The text after the route's pattern (for "/api/icon/" the id text).
  std::string_view params;
};

// Matches the raw target: no decoding, no case folding, query kept.
RouteMatch match_route(std::string_view target);

// Routes that change program state or reach outside services; these refuse
// requests made on behalf of other sites.
bool route_acts(Route route);

}  // namespace web_panel
