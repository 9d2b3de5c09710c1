// The JSON routes that read the statistics database or reach the client:
// the hero list, the augment names, the hero detail and the bench swap, and
// the opening of outside sites.

#include <nlohmann/json.hpp>

#include "lcu/lcu.h"
#include "matcher/database.h"
#include "matcher/hero_list.h"
#include "web_panel/handlers.h"
#include "web_panel/json_body.h"
#include "web_panel/reply.h"
#include "web_panel/request.h"
#include "web_panel/server.h"

namespace web_panel {

// The status is 200 even for failure bodies, so a reader has to look at "ok" in the body rather
// than at the status.
void reply_json(platform::Socket& conn, std::string_view body) { write_response(conn, "200 OK", kJson, body); }

// An indent of -1 gives one compact line, and the false leaves non-ASCII text such as the Chinese
// messages unescaped. The library's default error handler would throw on ill-formed UTF-8.
std::string json_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string failure_body(std::string_view error) {
  return json_text(nlohmann::json{{"error", error}, {"ok", false}});
}

SiteTargets default_site_targets() {
  const std::string repo = "https://github.com/vorlinktolvy/VorlinkTolvyHelper";
  return {
      {"vordata", "https://www.vordata.com/"},
      {"dunmere", "https://www.dunmere.com/"},
      {"tolvykit", "https://www.tolvykit.com/"},
      {"dunmere_repo", "https://github.com/dunmere/dunmere-data"},
      {"cc_license", "https://creativecommons.org/licenses/by-nc-sa/4.0/"},
      {"mailto_qq", "mailto:feedback@vorlinktolvy.com?subject=%E6%B2%83%E6%9E%97%E6%89%98%E7%BB%B4%E5%8A%A9%E6%89%8B%E5%8F%8D%E9%A6%88"},
      {"github_repo", repo},
      {"github_issue", repo + "/issues/new?title=%5BBug%5D%20"},
      {"github_feature", repo + "/issues/new?title=%5BFeature%5D%20"},
  };
}

// Without a database the reply is an empty object, so a reader must expect band, heroes and patch
// to be absent.
void serve_heroes(platform::Socket& conn, const ConnContext& ctx, std::string_view) {
  if (!ctx.db) return reply_json(conn, "{}");
  nlohmann::json body = nlohmann::json::object();
  body["band"] = ctx.db->band;
  body["heroes"] = matcher::hero_list_json(ctx.db->list_heroes_summary());
  body["patch"] = ctx.db->patch;
  reply_json(conn, json_text(body));
}

void serve_augments_list(platform::Socket& conn, const ConnContext& ctx, std::string_view) {
  if (!ctx.db) return reply_json(conn, "[]");
  reply_json(conn, json_text(ctx.db->all_augment_names()));
}

void serve_hero_detail(platform::Socket& conn, const ConnContext& ctx, std::string_view params) {
  // Text that is no number becomes 0 and fails the id > 0 test, so "abc", "0", "-5" and an unknown
  // hero all end in the same failure reply.
  const int32_t id = parse_i32_or_zero(first_value(params));
  std::optional<matcher::HeroEncyclopediaDto> hero;
  if (ctx.db && id > 0) hero = ctx.db->get_hero_encyclopedia(id);
  if (!hero) return reply_json(conn, failure_body("未找到该英雄数据"));
  reply_json(conn, json_text(nlohmann::json{{"hero", *hero}, {"ok", true}}));
}

void serve_bench_swap(platform::Socket& conn, const ConnContext& ctx, std::string_view params) {
  const int32_t id = parse_i32_or_zero(first_value(params));
  // The flag is copied out and the lock released before the client is asked, so a slow swap does
  // not block other users of the status. Testing it first means that without the opt-in no request
  // reaches the client, whatever its id.
  const bool opted_in = ctx.cells.status->with_lock([](const AppStatusDto& status) { return status.auto_bench_swap; });
  if (!opted_in) return reply_json(conn, failure_body("需先阅读免责声明并开启高风险抢英雄开关"));
  if (id <= 0) return reply_json(conn, failure_body("无效英雄 ID"));
  if (!ctx.lcu) return reply_json(conn, failure_body("未连接到 LOL 客户端"));
  if (!ctx.lcu->swap_bench_champion(id)) return reply_json(conn, failure_body("换人失败（未拥有或已被抢）"));
  reply_json(conn, R"({"error":"","ok":true})");
}

void serve_open_site(platform::Socket& conn, const ConnContext& ctx, std::string_view params) {
  const std::string_view key = first_value(params);
  // The request supplies just a key, compared undecoded, and the address comes from the table:
  // "cc_license&x=1" finds cc_license, while a full address finds nothing and gets a 400.
  const auto target = ctx.sites->find(key);
  if (target == ctx.sites->end()) return write_response(conn, "400 Bad Request", kJson, R"({"ok":false})");
  if (ctx.open_address) ctx.open_address(target->second);
  reply_json(conn, R"({"ok":true})");
}

}  // namespace web_panel
