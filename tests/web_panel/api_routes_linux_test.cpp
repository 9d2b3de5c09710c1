// The panel routes that reach outside services, over real sockets: the player
// search, the post-game detail, the bench swap, the image proxy and the
// diagnostics line on the client, with the fake client API, the fake gateway
// and a fake asset CDN behind the real server.

#include <gtest/gtest.h>

#include <future>
#include <vector>

#include <nlohmann/json.hpp>

#include "fakes/client_replies.h"
#include "fakes/fake_client_api.h"
#include "fakes/https_server.h"
#include "fakes/test_certs.h"
#include "sgp/client_fixture.h"
#include "sgp/endpoints.h"
#include "web_panel/handle.h"
#include "web_panel/raw_http.h"

namespace web_panel {
namespace {

using nlohmann::json;
using testing::get;
using testing::RawReply;
using testing::send_request;

constexpr const char* kCdnHost = "cdn.test";
constexpr const char* kKonata = "e51ec234-db07-587a-95e9-771145a7b620";
constexpr int64_t kRealGameId = 8786879262;
const std::string kJson = "application/json; charset=utf-8";

// The fetcher's fixture (fake client API and gateway) with a fake CDN and the
// real panel server in front of them.
class PanelApi : public sgp::testing::ClientFixture {
 protected:
  void SetUp() override {
    ClientFixture::SetUp();
    fakes::wait_until_serving(cdn);
    cdn.clear_requests();
    matcher::ChampionStats konata_pick;
    konata_pick.id = 893;
    db.champions["双界灵兔"] = konata_pick;
  }

  std::string cdn_base() const { return "https://" + std::string(kCdnHost) + ":" + std::to_string(cdn.port()); }

  // A server of its own (fresh caches and path maps); without the client
  // API handle when `with_client` is false.
  uint16_t start_panel(bool with_client = true) { return start_panel_with(with_client ? lcu : nullptr); }
  uint16_t start_panel_with(std::shared_ptr<lcu::LcuClient> client_api,
                            std::vector<std::filesystem::path> icon_maps = {}) {
    auto [sender, receiver] = tray::command_channel();
    receivers.push_back(std::make_unique<tray::CommandReceiver>(std::move(receiver)));
    ServerOptions options;
    options.port = 0;
    options.icon_map_candidates = std::move(icon_maps);
    options.outside.asset_cdn_base = cdn_base();
    options.outside.cdn_agent.extra_ca_file = ca.cert_file();
    options.outside.cdn_agent.pins = {{kCdnHost, cdn.port(), "127.0.0.1"}};
    options.outside.crash_log_candidates = std::vector<std::filesystem::path>{};
    panel = WebPanelHandle::start(PanelServices{std::move(client_api), fetcher,
                                                std::make_shared<const matcher::AugmentDatabase>(db), sender},
                                  AppStatusDto{}, options)
                .value();
    return *panel->port();
  }

  std::size_t client_requests_total() { return client.server().request_count(); }

  fakes::HttpsServer cdn{ca.issue(kCdnHost)};
  fakes::ClientReplies cdn_replies{cdn};
  std::vector<std::unique_ptr<tray::CommandReceiver>> receivers;
  std::shared_ptr<WebPanelHandle> panel;
};

// ---- player search and post-game detail ----

TEST_F(PanelApi, LookupAndGameWithoutAClientAnswerTheirErrorsFirst) {
  const uint16_t port = start_panel(false);
  const struct {
    const char* target;
    const char* body;
  } cases[] = {
      {"/api/lookup?name=Konata%2331459", R"({"error":"未连接到 LOL 客户端，请先登录游戏并以管理员运行助手","ok":false})"},
      {"/api/lookup?name=", R"({"error":"未连接到 LOL 客户端，请先登录游戏并以管理员运行助手","ok":false})"},
      {"/api/game?id=8786879262", R"({"error":"未连接到 LOL 客户端","ok":false})"},
      // The client test comes before the id is read.
      {"/api/game?id=abc", R"({"error":"未连接到 LOL 客户端","ok":false})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const RawReply reply = get(port, c.target);
    EXPECT_EQ(reply.status_line, "HTTP/1.1 200 OK");
    EXPECT_EQ(reply.header("Content-Type"), kJson);
    EXPECT_EQ(reply.body, c.body);
  }
  EXPECT_EQ(client_requests_total(), 0u);
}

TEST_F(PanelApi, GameDetailOfTheRealGame) {
  const uint16_t port = start_panel();
  replies.set(sgp::endpoints::game_by_id(kRealGameId), sgp::testing::read_real("lcu/game-q_2400.json"));
  for (const std::string target : {"/api/game?id=8786879262", "/api/game?id=+8786879262&t=5"}) {
    SCOPED_TRACE(target);
    const RawReply reply = get(port, target);
    EXPECT_EQ(reply.header("Content-Type"), kJson);
    ASSERT_TRUE(json::accept(reply.body)) << reply.body.substr(0, 300);
    EXPECT_TRUE(reply.body.starts_with(R"({"game":{)")) << reply.body.substr(0, 300);
    EXPECT_TRUE(reply.body.ends_with(R"(,"ok":true})"));
    const json body = json::parse(reply.body);
    EXPECT_EQ(body["game"]["game_id"], kRealGameId);
    EXPECT_EQ(body["game"]["queue_id"], 2400);
    EXPECT_EQ(body["game"]["teams"].size(), 2u);
  }
  // Ids of 0 or less, unreadable ones and those beyond 64 bits never reach the client.
  client.server().clear_requests();
  for (const std::string id : {"0", "-5", "abc", "", "99999999999999999999", "1.5", "%31"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(get(port, "/api/game?id=" + id).body, R"({"error":"无效的对局 ID","ok":false})");
  }
  EXPECT_EQ(client_requests_total(), 0u);
  EXPECT_EQ(get(port, "/api/game?id=5").body,
            R"({"error":"未能从客户端获取该场对局详情（可能该局记录已过期）","ok":false})");
}

TEST_F(PanelApi, LookupDecodesTheNameAndPassesTheSearchErrorsThrough) {
  const uint16_t port = start_panel();
  const struct {
    std::string target;
    std::string first_request;  // the client's account look-up the decoded name leads to
    std::string error;
  } cases[] = {
      {"/api/lookup?name=%E7%94%B2%23123&t=1", sgp::endpoints::alias_lookup("甲", "123"),
       "未找到玩家「甲#123」（请核对名字与 #编号，或确认客户端已登录）"},
      {"/api/lookup?name=%E7%94%B2%EF%BC%83123", sgp::endpoints::alias_lookup("甲", "123"),
       "未找到玩家「甲#123」（请核对名字与 #编号，或确认客户端已登录）"},
      {"/api/lookup?name=a+b%26c", sgp::endpoints::summoners_by_name("a b&c"),
       "未找到玩家「a b&c」（请核对名字与 #编号，或确认客户端已登录）"},
      {"/api/lookup?name=%zz%4", sgp::endpoints::summoners_by_name("%zz%4"),
       "未找到玩家「%zz%4」（请核对名字与 #编号，或确认客户端已登录）"},
      // Control characters and ill-formed bytes stay inside one JSON string.
      {"/api/lookup?name=x%0A%22%FF", sgp::endpoints::summoners_by_name("x\n\"\xEF\xBF\xBD"),
       "未找到玩家「x\n\"\xEF\xBF\xBD」（请核对名字与 #编号，或确认客户端已登录）"},
      {"/api/lookup?name=", "/lol-summoner/v1/current-summoner",
       "未能读取当前登录账号（请确认游戏客户端已启动且助手以管理员运行）"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    client.server().clear_requests();
    const RawReply reply = get(port, c.target);
    EXPECT_EQ(reply.header("Content-Type"), kJson);
    ASSERT_TRUE(json::accept(reply.body)) << reply.body;
    EXPECT_EQ(reply.body, json({{"error", c.error}, {"ok", false}}).dump());
    const auto requests = client.server().requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().target, c.first_request);
  }
  // An incomplete riot ID is refused by the search without a request.
  client.server().clear_requests();
  EXPECT_NE(get(port, "/api/lookup?name=%23123").body.find(R"("ok":false)"), std::string::npos);
  EXPECT_EQ(client_requests_total(), 0u);
}

// The client's server stopped and its lockfile left behind, as after a crash:
// the failures say the client is not connected, not that nothing was found.
TEST_F(PanelApi, LookupAndGameWithTheClientGoneSayItIsNotConnected) {
  const uint16_t port = start_panel();
  // While the client answers, a player it does not know is not found.
  EXPECT_EQ(get(port, "/api/lookup?name=%E7%94%B2%23123").body,
            json({{"error", "未找到玩家「甲#123」（请核对名字与 #编号，或确认客户端已登录）"}, {"ok", false}}).dump());
  client.server().stop();
  const struct {
    const char* target;
    const char* error;
  } cases[] = {
      {"/api/lookup?name=%E7%94%B2%23123", "未连接到 LOL 客户端，请先登录游戏并以管理员运行助手"},
      {"/api/lookup?name=", "未连接到 LOL 客户端，请先登录游戏并以管理员运行助手"},
      {"/api/game?id=8786879262", "未连接到 LOL 客户端"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(get(port, c.target).body, json({{"error", c.error}, {"ok", false}}).dump()) << c.target;
  }
}

// The game-flow watcher's reading counts too: a client that stopped answering
// is not connected, whatever its lockfile still says.
TEST_F(PanelApi, LookupAfterTheWatcherLostTheClientSaysItIsNotConnected) {
  const uint16_t port = start_panel();
  panel->update_status([](AppStatusDto& s) { s.lcu_status = kClientMissingStatus; });
  EXPECT_EQ(get(port, "/api/lookup?name=%E7%94%B2%23123").body,
            json({{"error", "未连接到 LOL 客户端，请先登录游戏并以管理员运行助手"}, {"ok", false}}).dump());
  panel->update_status([](AppStatusDto& s) { s.lcu_status = kClientFoundStatus; });
  EXPECT_EQ(get(port, "/api/lookup?name=%E7%94%B2%23123").body,
            json({{"error", "未找到玩家「甲#123」（请核对名字与 #编号，或确认客户端已登录）"}, {"ok", false}}).dump());
}

TEST_F(PanelApi, LookupOfAnOversizedNameIsAnsweredAsOneFailure) {
  const uint16_t port = start_panel();
  const std::string name(15000, 'A');
  const RawReply reply = get(port, "/api/lookup?name=" + name + "%231");
  EXPECT_EQ(reply.status_line, "HTTP/1.1 200 OK");
  ASSERT_TRUE(json::accept(reply.body)) << reply.body.substr(0, 200);
  EXPECT_EQ(json::parse(reply.body)["ok"], false);
}

TEST_F(PanelApi, LookupOfTheOwnAccountGivesTheReportWithSortedKeysAndWidenedFloats) {
  const uint16_t port = start_panel();
  replies.set("/lol-summoner/v1/current-summoner",
              json{{"puuid", kKonata}, {"gameName", "Konata"}, {"tagLine", "31459"}}.dump());
  replies.set(sgp::endpoints::match_history(kKonata), sgp::testing::read_real("lcu/current-summoner-matches.json"));
  replies.set(sgp::endpoints::game_by_id(kRealGameId), sgp::testing::read_real("lcu/game-q_2400.json"));
  const RawReply reply = get(port, "/api/lookup?name=__SELF__");
  ASSERT_TRUE(json::accept(reply.body)) << reply.body.substr(0, 300);
  EXPECT_TRUE(reply.body.starts_with(R"({"ok":true,"player":{)")) << reply.body.substr(0, 300);
  // 50 games of queue 2400 with a KDA of 4.04 in single precision.
  EXPECT_NE(reply.body.find(R"("kda":4.039999961853027,)"), std::string::npos);
  EXPECT_NE(reply.body.find(R"("win_rate":60.0)"), std::string::npos);
  const json player = json::parse(reply.body)["player"];
  EXPECT_EQ(player["name"], "Konata");
  EXPECT_EQ(player["tag"], "#31459");
  EXPECT_EQ(player["games"], 50);
  // Every object's keys in ascending byte order, down to each game.
  const auto sorted = [](const json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return std::is_sorted(keys.begin(), keys.end());
  };
  const auto keys_at = [&](std::string_view text) {
    // The text's own key order, not nlohmann's.
    std::vector<std::string> keys;
    json::parser_callback_t keep = [&](int depth, json::parse_event_t event, json& parsed) {
      if (depth == 1 && event == json::parse_event_t::key) keys.push_back(parsed.get<std::string>());
      return true;
    };
    [[maybe_unused]] const json parsed_whole = json::parse(text, keep);
    return keys;
  };
  const auto player_start = reply.body.find(R"("player":)") + 9;
  const auto player_keys = keys_at(std::string_view(reply.body).substr(player_start, reply.body.size() - player_start - 1));
  EXPECT_TRUE(std::is_sorted(player_keys.begin(), player_keys.end()));
  EXPECT_GT(player_keys.size(), 10u);
  EXPECT_TRUE(sorted(player["matches"][0]));
}

TEST_F(PanelApi, RequestsOnBehalfOfOtherSitesNeverReachTheClient) {
  const uint16_t port = start_panel();
  replies.set("/lol-game-data/assets/v1/champion-icons/12.png", "PNG");
  panel->update_status([](AppStatusDto& s) { s.auto_bench_swap = true; });
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  for (const std::string target : {"/api/lookup?name=__SELF__", "/api/game?id=8786879262", "/api/bench_swap?id=12",
                                   "/api/icon/12.png", "/api/item/1001.png", "/api/augment_by_name?name=x"}) {
    for (const std::string headers : {"Sec-Fetch-Site: cross-site\r\n", "Origin: http://evil.example\r\n",
                                      "Host: evil.example\r\n"}) {
      SCOPED_TRACE(target + " " + headers);
      const RawReply reply =
          send_request(port, "GET " + target + " HTTP/1.1\r\n" + (headers.starts_with("Host") ? "" : host) + headers +
                                 "\r\n");
      EXPECT_EQ(reply.status_line, "HTTP/1.1 403 Forbidden");
    }
  }
  EXPECT_EQ(client_requests_total(), 0u);
  EXPECT_EQ(cdn.request_count(), 0u);
}

TEST_F(PanelApi, BenchSwapPostsOnceWhenEveryCheckPasses) {
  const uint16_t port = start_panel();
  std::atomic<int> status{204};
  client.server().on_post("/lol-champ-select/v1/session/bench/swap/.*",
                          [&](const httplib::Request&, httplib::Response& res) { res.status = status.load(); });
  EXPECT_EQ(get(port, "/api/bench_swap?id=12").body, R"({"error":"需先阅读免责声明并开启高风险抢英雄开关","ok":false})");
  panel->update_status([](AppStatusDto& s) { s.auto_bench_swap = true; });
  EXPECT_EQ(get(port, "/api/bench_swap?id=-12").body, R"({"error":"无效英雄 ID","ok":false})");
  EXPECT_EQ(client_requests_total(), 0u);
  EXPECT_EQ(get(port, "/api/bench_swap?id=+12&x=1").body, R"({"error":"","ok":true})");
  const auto requests = client.server().requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/lol-champ-select/v1/session/bench/swap/12");
  status = 500;
  EXPECT_EQ(get(port, "/api/bench_swap?id=12").body, R"({"error":"换人失败（未拥有或已被抢）","ok":false})");
}

// ---- the image proxy ----

const std::string kItemsDoc = json::array({
    {{"id", 1001}, {"iconPath", "/lol-game-data/assets/ASSETS/Items/Icons2D/1001_Class_T1_BootsofSpeed.png"}},
    {{"id", 1002}, {"iconPath", "/lol-game-data/assets/ASSETS/Items/Icons2D/1002_Missing.png"}},
    {{"id", 1003}, {"iconPath", "/lol-summoner/v1/current-summoner"}},
    {{"id", 1004}, {"iconPath", "/lol-game-data/assets/..%2F..%2Flol-summoner/v1/current-summoner"}},
    {{"id", 1005}, {"iconPath", "/lol-game-data/assets/x/../../../riotclient/auth-token"}},
    {{"id", 1006}, {"iconPath", "/lol-game-data/assets/a.png\r\nSet-Cookie: stolen=1"}},
    {{"id", 1007}, {"iconPath", "/lol-game-data/assets/..\\..\\riotclient\\auth-token"}},
    {{"id", 1008}, {"iconPath", "//evil.example/x.png"}},
    {{"id", 1009}, {"iconPath", "https://evil.example/x.png"}},
    {{"id", 2.5}, {"iconPath", "/lol-game-data/assets/fraction.png"}},
    {{"id", "3001"}, {"iconPath", "/lol-game-data/assets/text-id.png"}},
    {{"id", 4294968297LL}, {"iconPath", "/lol-game-data/assets/wide.png"}},
    {{"id", 0}, {"iconPath", "/lol-game-data/assets/zero.png"}},
    {{"id", 3002}, {"iconPath", ""}},
    "not a record",
}).dump();

const std::string kBootsPath = "/lol-game-data/assets/ASSETS/Items/Icons2D/1001_Class_T1_BootsofSpeed.png";
const std::string kBootsBytes = std::string("\x89PNG\r\n\x1A\n\0boots", 13);

TEST_F(PanelApi, ItemIconFromTheClientIsCachedAfterTheFirstRequest) {
  const uint16_t port = start_panel();
  replies.set("/lol-game-data/assets/v1/items.json", kItemsDoc);
  replies.set(kBootsPath, kBootsBytes);
  const RawReply first = get(port, "/api/item/1001.png");
  EXPECT_EQ(first.status_line, "HTTP/1.1 200 OK");
  EXPECT_EQ(first.header("Content-Type"), "image/png");
  EXPECT_EQ(first.body, kBootsBytes);
  EXPECT_EQ(client.server().request_count("/lol-game-data/assets/v1/items.json"), 1u);
  EXPECT_EQ(client.server().request_count(kBootsPath), 1u);
  // The icon was asked of the client with its password.
  const auto requests = client.server().requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().target, kBootsPath);
  const auto auth = requests.back().headers.find("Authorization");
  ASSERT_NE(auth, requests.back().headers.end());
  EXPECT_EQ(auth->second, fakes::basic_auth_value("riot", client.password()));

  client.server().clear_requests();
  EXPECT_EQ(get(port, "/api/item/+1001.png").body, kBootsBytes);
  EXPECT_EQ(client_requests_total(), 0u);
  EXPECT_EQ(cdn.request_count(), 0u);
}

TEST_F(PanelApi, ItemIdsAndTargetsThatFailTheCheckAnswerAnEmpty404) {
  const uint16_t port = start_panel();
  replies.set("/lol-game-data/assets/v1/items.json", kItemsDoc);
  for (const std::string target :
       {"/api/item/0.png", "/api/item/abc.png", "/api/item/1001.jpg", "/api/item/1001.png?v=2", "/api/item/-1001.png",
        "/api/item/99999999999.png", "/api/item/.png", "/api/item/", "/api/item/1001.PNG", "/api/item/%31001.png",
        "/api/item/4242.png", "/api/item/3001.png", "/api/item/3002.png", "/api/item/705.png",
        "/api/spell/0.png", "/api/augment/x.png", "/api/augment_lg/1.png?x", "/api/augment_by_name?name=",
        "/api/augment_by_name?name=%21%20%3F", "/api/augment_by_name?name=&x=Quantum"}) {
    SCOPED_TRACE(target);
    const RawReply reply = get(port, target);
    EXPECT_EQ(reply.status_line, "HTTP/1.1 404 Not Found");
    EXPECT_EQ(reply.header("Content-Type"), "text/plain");
    EXPECT_EQ(reply.header("Content-Length"), "0");
    EXPECT_EQ(reply.body, "");
  }
  // The general not-found reply for a champion icon that fails its check.
  for (const std::string target : {"/api/icon/abc.png", "/api/icon/0.png", "/api/icon/12.png?x=1"}) {
    SCOPED_TRACE(target);
    const RawReply reply = get(port, target);
    EXPECT_EQ(reply.status_line, "HTTP/1.1 404 Not Found");
    EXPECT_EQ(reply.body, "Not Found");
  }
}

TEST_F(PanelApi, PathsOutsideTheAssetFolderAreNeverAskedOfTheClient) {
  const uint16_t port = start_panel();
  replies.set("/lol-game-data/assets/v1/items.json", kItemsDoc);
  const std::string cdn_data = cdn_base() + "/latest/plugins/rcp-be-lol-game-data/global/default/";
  const struct {
    const char* target;
    std::string location;
  } cases[] = {
      // The client has no such icon: the CDN's copy, all lower case, not remembered.
      {"/api/item/1002.png", cdn_data + "assets/items/icons2d/1002_missing.png"},
      {"/api/item/1003.png", cdn_data + "lol-summoner/v1/current-summoner"},
      {"/api/item/1004.png", cdn_data + "..%2f..%2flol-summoner/v1/current-summoner"},
      {"/api/item/1005.png", cdn_data + "x/../../../riotclient/auth-token"},
      // A line break cannot start a header of its own.
      {"/api/item/1006.png", cdn_data + "a.pngset-cookie: stolen=1"},
      {"/api/item/1007.png", cdn_data + "..\\..\\riotclient\\auth-token"},
      // Whatever a path holds, the browser stays on the CDN's host.
      {"/api/item/1008.png", cdn_data + "evil.example/x.png"},
      {"/api/item/1009.png", cdn_data + "https://evil.example/x.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    client.server().clear_requests();
    const RawReply reply = get(port, c.target);
    EXPECT_EQ(reply.status_line, "HTTP/1.1 302 Found");
    EXPECT_EQ(reply.header("Location"), c.location);
    EXPECT_EQ(reply.header("Set-Cookie"), "");
    EXPECT_EQ(reply.body, "");
    for (const auto& request : client.server().requests()) {
      EXPECT_TRUE(request.target == "/lol-game-data/assets/v1/items.json" ||
                  request.target == "/lol-game-data/assets/ASSETS/Items/Icons2D/1002_Missing.png")
          << request.target;
    }
  }
  // Redirects are not cached: the client is asked again.
  client.server().clear_requests();
  get(port, "/api/item/1002.png");
  EXPECT_EQ(client.server().request_count("/lol-game-data/assets/ASSETS/Items/Icons2D/1002_Missing.png"), 1u);
  EXPECT_EQ(cdn.request_count(), 0u);
}

TEST_F(PanelApi, WithoutAClientTheDocumentsComeFromTheCdnAndIconsRedirect) {
  const uint16_t port = start_panel(false);
  cdn_replies.set("/latest/plugins/rcp-be-lol-game-data/global/default/v1/items.json", kItemsDoc);
  cdn_replies.set("/latest/plugins/rcp-be-lol-game-data/global/default/v1/summoner-spells.json",
                  R"([{"id":4,"iconPath":"/lol-game-data/assets/DATA/Spells/Icons2D/Summoner_Flash.png"}])");
  const std::string cdn_data = cdn_base() + "/latest/plugins/rcp-be-lol-game-data/global/default/";
  RawReply reply = get(port, "/api/item/1001.png");
  EXPECT_EQ(reply.status_line, "HTTP/1.1 302 Found");
  EXPECT_EQ(reply.header("Location"), cdn_data + "assets/items/icons2d/1001_class_t1_bootsofspeed.png");
  EXPECT_EQ(reply.header("Cache-Control"), "public, max-age=86400");
  reply = get(port, "/api/spell/4.png");
  EXPECT_EQ(reply.header("Location"), cdn_data + "data/spells/icons2d/summoner_flash.png");
  reply = get(port, "/api/icon/12.png");
  EXPECT_EQ(reply.status_line, "HTTP/1.1 302 Found");
  EXPECT_EQ(reply.header("Location"), cdn_data + "v1/champion-icons/12.png");
  // Each document was fetched once; the map stays loaded.
  get(port, "/api/item/1002.png");
  EXPECT_EQ(cdn.request_count("/latest/plugins/rcp-be-lol-game-data/global/default/v1/items.json"), 1u);
  EXPECT_EQ(cdn.request_count(), 2u);
  EXPECT_EQ(client_requests_total(), 0u);
  // No document anywhere: 404 now, and the next request tries again.
  EXPECT_EQ(get(port, "/api/augment/1.png").status_line, "HTTP/1.1 404 Not Found");
  EXPECT_EQ(get(port, "/api/augment/1.png").status_line, "HTTP/1.1 404 Not Found");
  EXPECT_EQ(cdn.request_count("/latest/plugins/rcp-be-lol-game-data/global/zh_cn/v1/cherry-augments.json"), 2u);
}

TEST_F(PanelApi, ADocumentThatIsNotAListLeavesTheMapUnloadedWithoutAskingTheCdn) {
  const uint16_t port = start_panel();
  replies.set("/lol-game-data/assets/v1/items.json", R"({"items":[{"id":1001}]})");
  replies.set(kBootsPath, kBootsBytes);
  EXPECT_EQ(get(port, "/api/item/1001.png").status_line, "HTTP/1.1 404 Not Found");
  EXPECT_EQ(cdn.request_count(), 0u);
  // A list of records that gives no entry leaves it unloaded too.
  replies.set("/lol-game-data/assets/v1/items.json", R"([{"id":1001},{"iconPath":"/lol-game-data/assets/x.png"}])");
  EXPECT_EQ(get(port, "/api/item/1001.png").status_line, "HTTP/1.1 404 Not Found");
  replies.set("/lol-game-data/assets/v1/items.json", kItemsDoc);
  EXPECT_EQ(get(port, "/api/item/1001.png").body, kBootsBytes);
  EXPECT_EQ(client.server().request_count("/lol-game-data/assets/v1/items.json"), 3u);
}

TEST_F(PanelApi, AugmentIconsBySizeAndByName) {
  const uint16_t port = start_panel();
  replies.set("/lol-game-data/assets/v1/cherry-augments.json", json::array({
      {{"id", 1}, {"nameTRA", "Quantum Computing"},
       {"augmentSmallIconPath", "/lol-game-data/assets/aug/quantum_small.png"},
       {"augmentLargeIconPath", "/lol-game-data/assets/aug/quantum_large.png"}},
      {{"id", 2}, {"nameTRA", "量子 计算！"}, {"augmentSmallIconPath", "/lol-game-data/assets/aug/cjk_small.png"},
       {"augmentLargeIconPath", ""}},
      // The same name again: the first one stays.
      {{"id", 3}, {"nameTRA", "quantum-computing"}, {"augmentSmallIconPath", "/lol-game-data/assets/aug/other.png"}},
  }).dump());
  replies.set("/lol-game-data/assets/aug/quantum_small.png", "SMALL");
  replies.set("/lol-game-data/assets/aug/quantum_large.png", "LARGE");
  replies.set("/lol-game-data/assets/aug/cjk_small.png", "CJK");
  const struct {
    const char* target;
    const char* body;
  } cases[] = {
      {"/api/augment/1.png", "SMALL"},
      {"/api/augment_lg/1.png", "LARGE"},
      {"/api/augment_lg/2.png", "CJK"},  // no large icon: the small one
      {"/api/augment_by_name?name=Quantum%20Computing", "SMALL"},
      {"/api/augment_by_name?name=QUANTUM+computing&t=1", "SMALL"},
      {"/api/augment_by_name?name=quantum-computing", "SMALL"},
      {"/api/augment_by_name?name=%E9%87%8F%E5%AD%90%E8%AE%A1%E7%AE%97", "CJK"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const RawReply reply = get(port, c.target);
    EXPECT_EQ(reply.status_line, "HTTP/1.1 200 OK");
    EXPECT_EQ(reply.body, c.body);
  }
  // The id map and the name map load apart, each with its own fetch.
  EXPECT_EQ(client.server().request_count("/lol-game-data/assets/v1/cherry-augments.json"), 2u);
  // Each icon was fetched once per cache key.
  EXPECT_EQ(client.server().request_count("/lol-game-data/assets/aug/quantum_small.png"), 2u);
}

TEST_F(PanelApi, ChampionIconsFromTheClientAreCached) {
  const uint16_t port = start_panel();
  replies.set("/lol-game-data/assets/v1/champion-icons/12.png", "ALISTAR");
  EXPECT_EQ(get(port, "/api/icon/12.png").body, "ALISTAR");
  EXPECT_EQ(get(port, "/api/icon/+12.png").body, "ALISTAR");
  EXPECT_EQ(client.server().request_count("/lol-game-data/assets/v1/champion-icons/12.png"), 1u);
  const RawReply missing = get(port, "/api/icon/13.png");
  EXPECT_EQ(missing.status_line, "HTTP/1.1 302 Found");
  EXPECT_EQ(missing.header("Location"),
            cdn_base() + "/latest/plugins/rcp-be-lol-game-data/global/default/v1/champion-icons/13.png");
}

TEST_F(PanelApi, PreloadedIconMapsAreUsedWithoutTheirDocuments) {
  const auto icon_map = dir.write("data/icon_map.json", json{
      {"items", {{"1001", "/lol-game-data/assets/custom/boots.png"}}},
      {"augments_by_id", {{"7", "/lol-game-data/assets/custom/aug7.png"}}},
      {"spells", json::object()},  // empty: loaded from the client on first use
  }.dump());
  const uint16_t port = start_panel_with(lcu, {icon_map});
  replies.set("/lol-game-data/assets/custom/boots.png", "CUSTOM");
  replies.set("/lol-game-data/assets/custom/aug7.png", "AUG7");
  replies.set("/lol-game-data/assets/v1/summoner-spells.json",
              R"([{"id":4,"iconPath":"/lol-game-data/assets/spells/flash.png"}])");
  replies.set("/lol-game-data/assets/spells/flash.png", "FLASH");
  EXPECT_EQ(get(port, "/api/item/1001.png").body, "CUSTOM");
  EXPECT_EQ(get(port, "/api/augment/7.png").body, "AUG7");
  EXPECT_EQ(get(port, "/api/augment_lg/7.png").body, "AUG7");  // one path serves both sizes
  EXPECT_EQ(get(port, "/api/spell/4.png").body, "FLASH");
  // A preloaded map is never replaced: an id it lacks is not looked up in the document.
  EXPECT_EQ(get(port, "/api/item/1002.png").status_line, "HTTP/1.1 404 Not Found");
  EXPECT_EQ(client.server().request_count("/lol-game-data/assets/v1/items.json"), 0u);
  EXPECT_EQ(client.server().request_count("/lol-game-data/assets/v1/cherry-augments.json"), 0u);
  EXPECT_EQ(client.server().request_count("/lol-game-data/assets/v1/summoner-spells.json"), 1u);
}

TEST_F(PanelApi, ConcurrentFirstRequestsShareOneDocumentLoad) {
  const uint16_t port = start_panel();
  replies.set("/lol-game-data/assets/v1/items.json", kItemsDoc);
  replies.set(kBootsPath, kBootsBytes);
  replies.hold("/lol-game-data/assets/v1/items.json", std::chrono::milliseconds(300));
  std::vector<std::future<RawReply>> replies_of;
  for (int i = 0; i < 4; ++i) replies_of.push_back(std::async(std::launch::async, [&] { return get(port, "/api/item/1001.png"); }));
  for (auto& reply : replies_of) EXPECT_EQ(reply.get().body, kBootsBytes);
  EXPECT_EQ(client.server().request_count("/lol-game-data/assets/v1/items.json"), 1u);
}

// ---- the diagnostics line on the client ----

TEST_F(PanelApi, DiagnosticsCallTheClientConnectedOnlyWithItsCredentials) {
  const uint16_t port = start_panel();
  panel->update_status([](AppStatusDto& s) { s.lcu_status = "检测客户端中..."; });
  const auto client_line = [&] {
    const std::string body = get(port, "/api/diagnostics").body;
    const auto start = body.find("LOL 客户端状态: ");
    return body.substr(start, body.find('\n', start) - start);
  };
  EXPECT_EQ(client_line(), "LOL 客户端状态: 已连接 LCU");

  // A lockfile that gives no credentials is found, but it is no connection.
  fakes::TempDir unreadable;
  unreadable.write("lockfile", "LeagueClient:4242");
  lcu::LcuOptions options;
  options.lockfile_override = unreadable.path().string();
  auto lockfile_only = lcu::LcuClient::create(options).value();
  ASSERT_TRUE(lockfile_only->detected_lockfile_path());
  start_panel_with(lockfile_only);
  panel->update_status([](AppStatusDto& s) { s.lcu_status = "检测客户端中..."; });
  const std::string body = get(*panel->port(), "/api/diagnostics").body;
  EXPECT_NE(body.find("\nLOL 客户端状态: 检测客户端中...\n"), std::string::npos) << body;

  // Credentials in hand, but the watcher's last question went unanswered.
  start_panel();
  panel->update_status([](AppStatusDto& s) { s.lcu_status = kClientMissingStatus; });
  const std::string lost = get(*panel->port(), "/api/diagnostics").body;
  EXPECT_NE(lost.find("\nLOL 客户端状态: 未检测到客户端\n"), std::string::npos) << lost;
}

}  // namespace
}  // namespace web_panel
