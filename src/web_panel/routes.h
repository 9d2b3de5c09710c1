#pragma once
// The route table of the panel server: one row per route, carrying how its
// pattern matches, whether it acts, and the handler that writes its reply.
// A new route is one row in routes.cpp (and its handler in handlers.h).

#include <span>
#include <string_view>

#include "platform/socket.h"

namespace web_panel {

struct ConnContext;

enum class MatchKind {
  Exact,         // the target is the pattern
  ExactOrQuery,  // the pattern, alone or followed by "?" and a query
  Prefix,        // the target begins with the pattern
  IconId,        // the pattern, a positive 32-bit id, ".png"; the id is the parameter
};

// Writes the route's one reply; `params` is the text after the pattern (for
// exact-or-query routes, after the "?").
using RouteHandler = void (*)(platform::Socket& conn, const ConnContext& ctx, std::string_view params);

struct Route {
  std::string_view pattern;
  MatchKind kind;
  // Changes program state or reaches outside services; such routes refuse
  // requests made on behalf of other sites.
  bool acts;
  RouteHandler handler;
};

// Every route, in the order they are tried; patterns never overlap.
std::span<const Route> routes();

struct RouteMatch {
  const Route* route = nullptr;  // none: the not-found reply
  std::string_view params;
};

// Matches the raw target: no decoding, no case folding, query kept.
RouteMatch match_route(std::string_view target);

}  // namespace web_panel
