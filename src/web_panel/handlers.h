#pragma once
// The route handlers of the panel server, each writing its one reply. The
// route table (routes.cpp) names them; the request frame (server.cpp) calls
// the one its target matched.

#include <string_view>

#include "platform/socket.h"

namespace web_panel {

struct ConnContext;

// An embedded file of web/ with its content type, or the not-found reply.
void serve_embedded(platform::Socket& conn, std::string_view path, std::string_view content_type);

// The JSON bodies of the three state cells.
void serve_status(platform::Socket& conn, const ConnContext& ctx, std::string_view params);
void serve_match(platform::Socket& conn, const ConnContext& ctx, std::string_view params);
void serve_hud(platform::Socket& conn, const ConnContext& ctx, std::string_view params);

// The data routes: the statistics database and the client.
void serve_heroes(platform::Socket& conn, const ConnContext& ctx, std::string_view params);
void serve_augments_list(platform::Socket& conn, const ConnContext& ctx, std::string_view params);
void serve_hero_detail(platform::Socket& conn, const ConnContext& ctx, std::string_view params);
void serve_bench_swap(platform::Socket& conn, const ConnContext& ctx, std::string_view params);
void serve_open_site(platform::Socket& conn, const ConnContext& ctx, std::string_view params);

// The player search and the post-game detail, through the fetcher.
void serve_lookup(platform::Socket& conn, const ConnContext& ctx, std::string_view params);
void serve_game_detail(platform::Socket& conn, const ConnContext& ctx, std::string_view params);

// The image proxy (image_proxy.cpp).
void serve_champion_icon(platform::Socket& conn, const ConnContext& ctx, std::string_view params);
void serve_item_icon(platform::Socket& conn, const ConnContext& ctx, std::string_view params);
void serve_spell_icon(platform::Socket& conn, const ConnContext& ctx, std::string_view params);
void serve_augment_icon(platform::Socket& conn, const ConnContext& ctx, std::string_view params);
void serve_augment_large_icon(platform::Socket& conn, const ConnContext& ctx, std::string_view params);
void serve_augment_icon_by_name(platform::Socket& conn, const ConnContext& ctx, std::string_view params);

// The plain-text diagnostics report (diagnostics.cpp).
void serve_diagnostics(platform::Socket& conn, const ConnContext& ctx, std::string_view params);

// The command routes.
void serve_action(platform::Socket& conn, const ConnContext& ctx, std::string_view params);
void serve_bench_wish(platform::Socket& conn, const ConnContext& ctx, std::string_view params);
void serve_picked_augment(platform::Socket& conn, const ConnContext& ctx, std::string_view params);


}  // namespace web_panel
