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

// The command routes.
void serve_action(platform::Socket& conn, const ConnContext& ctx, std::string_view params);
void serve_bench_wish(platform::Socket& conn, const ConnContext& ctx, std::string_view params);
void serve_picked_augment(platform::Socket& conn, const ConnContext& ctx, std::string_view params);

// A route whose handler is not written yet: the general not-found reply.
void serve_not_built(platform::Socket& conn, const ConnContext& ctx, std::string_view params);

}  // namespace web_panel
