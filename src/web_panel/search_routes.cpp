// The routes that ask the client and the gateway on the connection's thread:
// the player search and the post-game detail. Neither holds a panel lock
// while it waits; the fetcher guards its own caches.

#include <mutex>

#include <nlohmann/json.hpp>

#include "lcu/lcu.h"
#include "matcher/database.h"
#include "sgp/fetcher.h"
#include "web_panel/handlers.h"
#include "web_panel/json_body.h"
#include "web_panel/request.h"
#include "web_panel/server.h"

namespace web_panel {

namespace {

constexpr const char* kNoClientForDetail = "未连接到 LOL 客户端";
constexpr const char* kNoClientForSearch = "未连接到 LOL 客户端，请先登录游戏并以管理员运行助手";

// Asked after a failure: with the client gone every look-up fails alike, and
// "not found" would blame the name or the game the user gave. A request that
// found no client drops its credentials; the game-flow watcher's last
// reading is in the status.
bool client_answers(const ConnContext& ctx) {
  const bool client_missing = ctx.cells.status->with_lock(
      [](const AppStatusDto& status) { return status.lcu_status == kClientMissingStatus; });
  if (client_missing) return false;
  return ctx.lcu->get_credentials().has_value();
}

// A server started without statistics still answers searches, with every
// champion unknown.
const matcher::AugmentDatabase& database_of(const ConnContext& ctx) {
  static const matcher::AugmentDatabase kEmpty;
  return ctx.db ? *ctx.db : kEmpty;
}

}  // namespace

void serve_game_detail(platform::Socket& conn, const ConnContext& ctx, std::string_view params) {
  const int64_t id = parse_i64_or_zero(first_value(params));
  if (!ctx.lcu || !ctx.fetcher) return reply_json(conn, failure_body(kNoClientForDetail));
  const auto game = ctx.fetcher->fetch_game_detail(*ctx.lcu, database_of(ctx), id);
  if (!game) {
    return reply_json(conn, failure_body(client_answers(ctx) ? game.error() : kNoClientForDetail));
  }
  reply_json(conn, json_text(nlohmann::json{{"game", *game}, {"ok", true}}));
}

void serve_lookup(platform::Socket& conn, const ConnContext& ctx, std::string_view params) {
  // Not trimmed here: the search has its own rules for blanks and the self word.
  const std::string name = percent_decode(first_value(params));
  if (!ctx.lcu || !ctx.fetcher) return reply_json(conn, failure_body(kNoClientForSearch));
  const auto player = ctx.fetcher->lookup_player_by_riot_id(*ctx.lcu, database_of(ctx), name);
  if (!player) {
    return reply_json(conn, failure_body(client_answers(ctx) ? player.error() : kNoClientForSearch));
  }
  reply_json(conn, json_text(nlohmann::json{{"ok", true}, {"player", *player}}));
}

}  // namespace web_panel
