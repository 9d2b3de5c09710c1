/*
 * Maps a raw request target to the handler that answers it. match_route tries the rows of kRoutes
 * from the top, and match tests one row and cuts out the parameter text for its handler. The
 * server checks a row's acts flag against the request before it runs the handler. The parameters
 * are views into the target, so the target has to stay alive until the handler returns.
 */
#include "web_panel/routes.h"

#include <array>

#include "web_panel/handlers.h"
#include "web_panel/reply.h"
#include "web_panel/request.h"

namespace web_panel {

namespace {

using platform::Socket;

// Each pair of path and type yields its own plain function, which fits the table's function
// pointer. String literals cannot be template arguments, so the paths are named arrays.
template <const char* kPath, const std::string_view* kType>
void embedded(Socket& conn, const ConnContext&, std::string_view) {
  serve_embedded(conn, kPath, *kType);
}

constexpr char kIndexHtml[] = "index.html";
constexpr char kHudHtml[] = "hud.html";
constexpr char kAppIconPng[] = "images/app_icon.png";
constexpr char kMascotPng[] = "images/yuumi_cat.png";
constexpr char kSponsorJpg[] = "images/sponsor_qr.jpg";

void favicon(Socket& conn, const ConnContext&, std::string_view) { write_no_content(conn); }

constexpr bool kActs = true;
constexpr bool kReads = false;

using enum MatchKind;

// The acts column decides whether Sec-Fetch-Site and Origin are checked. The icon rows are marked
// as acting too, so a request whose headers name another site is refused there as well. The
// closing slashes keep "/api/augment/" and "/api/augment_lg/" apart.
const std::array kRoutes = std::to_array<Route>({
    {"/", ExactOrQuery, kReads, embedded<kIndexHtml, &kHtml>},
    {"/hud", ExactOrQuery, kReads, embedded<kHudHtml, &kHtml>},
    {"/favicon.ico", Exact, kReads, favicon},
    {"/api/app_icon.png", Exact, kReads, embedded<kAppIconPng, &kPng>},
    {"/api/yuumi_cat.png", Exact, kReads, embedded<kMascotPng, &kPng>},
    {"/api/sponsor_qr.jpg", Exact, kReads, embedded<kSponsorJpg, &kJpeg>},
    {"/api/hud", ExactOrQuery, kReads, serve_hud},
    {"/api/match", ExactOrQuery, kReads, serve_match},
    {"/api/status", ExactOrQuery, kReads, serve_status},
    {"/api/heroes", ExactOrQuery, kReads, serve_heroes},
    {"/api/augments_list", ExactOrQuery, kReads, serve_augments_list},
    {"/api/hero_detail?id=", Prefix, kReads, serve_hero_detail},
    {"/api/game?id=", Prefix, kActs, serve_game_detail},
    {"/api/lookup?name=", Prefix, kActs, serve_lookup},
    {"/api/bench_swap?id=", Prefix, kActs, serve_bench_swap},
    {"/api/bench_wish?", Prefix, kActs, serve_bench_wish},
    {"/api/picked_augment?", Prefix, kActs, serve_picked_augment},
    {"/api/action?cmd=", Prefix, kActs, serve_action},
    {"/api/open_site?site=", Prefix, kActs, serve_open_site},
    {"/api/diagnostics", ExactOrQuery, kReads, serve_diagnostics},
    {"/api/item/", Prefix, kActs, serve_item_icon},
    {"/api/spell/", Prefix, kActs, serve_spell_icon},
    {"/api/augment/", Prefix, kActs, serve_augment_icon},
    {"/api/augment_lg/", Prefix, kActs, serve_augment_large_icon},
    {"/api/augment_by_name?name=", Prefix, kActs, serve_augment_icon_by_name},
    {"/api/icon/", IconId, kActs, serve_champion_icon},
});

// The parameter text when `target` matches `route`.
std::optional<std::string_view> match(const Route& route, std::string_view target) {
  if (!target.starts_with(route.pattern)) return std::nullopt;
  std::string_view rest = target.substr(route.pattern.size());
  switch (route.kind) {
    case Exact:
      if (!rest.empty()) return std::nullopt;
      return rest;
    case ExactOrQuery:
      if (rest.empty()) return rest;
      // For "/hud" this admits "/hud?x=1" with "x=1" but not "/hudson"; it also keeps "/" from
      // taking every target.
      if (rest.front() != '?') return std::nullopt;
      return rest.substr(1);
    // An empty rest matches too, so "/api/game?id=" reaches its handler with no id.
    case Prefix:
      return rest;
    case IconId: {
      // Written with an optional sign like every icon id.
      if (!rest.ends_with(".png")) return std::nullopt;
      const std::string_view id = rest.substr(0, rest.size() - 4);
      // "+103.png" matches and passes "+103" on, sign included; "0.png", "-3.png" and ".png" do
      // not match.
      const auto value = parse_i32(id);
      if (!value || *value <= 0) return std::nullopt;
      return id;
    }
  }
  return std::nullopt;
}

}  // namespace

std::span<const Route> routes() { return kRoutes; }

RouteMatch match_route(std::string_view target) {
  for (const Route& route : kRoutes) {
    if (auto params = match(route, target)) return {&route, *params};
  }
  return {};
}

}  // namespace web_panel
