// The panel server over real loopback sockets: framing, routing, fixed
// replies, the origin checks, the connection cap and the command routes.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "matcher/database.h"
#include "web_panel/handle.h"
#include "web_panel/reply.h"
#include "web_panel/request.h"
#include "web_panel/server.h"
#include "web_panel/raw_http.h"

namespace web_panel {
namespace {

using testing::send_request;
using testing::exchange_parts;
using testing::get;
using testing::RawReply;

std::string web_file(const std::string& relative) {
  // The embedded copy of web/: the main page has the build's settings written in.
  std::ifstream in(std::string(VORLINK_EMBEDDED_WEB_DIR) + "/" + relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string not_found_bytes() {
  return "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 9\r\n"
         "Cache-Control: no-cache\r\nConnection: close\r\n\r\nNot Found";
}

class PanelServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto [sender, receiver] = tray::command_channel();
    receiver_ = new tray::CommandReceiver(std::move(receiver));
    ServerOptions options;
    options.port = 0;
    options.icon_map_candidates = std::vector<std::filesystem::path>{};
    options.io_timeout = std::chrono::milliseconds(2000);
    AppStatusDto status;
    status.status_text = "待机中";
    status.app_version = "1.0.1";
    handle_ = new std::shared_ptr<WebPanelHandle>(
        WebPanelHandle::start(PanelServices{nullptr, nullptr, nullptr, sender}, status, options).value());
  }
  static void TearDownTestSuite() {
    delete handle_;
    delete receiver_;
  }
  void SetUp() override {
    ASSERT_TRUE(handle().port());
    drain_commands();
    handle().take_refresh_request();
  }

  static WebPanelHandle& handle() { return **handle_; }
  static uint16_t port() { return *handle().port(); }
  static std::string host_line() { return "Host: 127.0.0.1:" + std::to_string(port()) + "\r\n"; }

  static std::vector<tray::TrayCommand> drain_commands() {
    std::vector<tray::TrayCommand> commands;
    for (;;) {
      auto received = receiver_->try_recv();
      if (!received.has_value()) return commands;
      commands.push_back(std::move(*received.value));
    }
  }

  static tray::CommandReceiver* receiver_;
  static std::shared_ptr<WebPanelHandle>* handle_;
};

tray::CommandReceiver* PanelServer::receiver_ = nullptr;
std::shared_ptr<WebPanelHandle>* PanelServer::handle_ = nullptr;

TEST_F(PanelServer, RoutesRawRequestsToTheirReplies) {
  const std::string index = web_file("index.html");
  const std::string hud = web_file("hud.html");
  ASSERT_FALSE(index.empty());
  ASSERT_FALSE(hud.empty());
  struct Case {
    std::string request;
    std::string status;
    std::string content_type;
    std::string body;
  };
  const std::string html = "text/html; charset=utf-8";
  const std::string text = "text/plain; charset=utf-8";
  const std::string json = "application/json; charset=utf-8";
  const std::vector<Case> cases = {
      {"GET /?t=1 HTTP/1.1\r\n\r\n", "200 OK", html, index},
      {"GET / HTTP/1.1\r\n\r\n", "200 OK", html, index},
      {"GET\r\n\r\n", "200 OK", html, index},
      {"GET\n\n", "200 OK", html, index},
      {"\r\n\r\n", "200 OK", html, index},
      {"\r\nGET /hud HTTP/1.1\r\n\r\n", "200 OK", html, index},
      {"HEAD / HTTP/1.1\r\n\r\n", "200 OK", html, index},
      {"GET /hud HTTP/1.1\r\n\r\n", "200 OK", html, hud},
      {"GET /hud?x=1 HTTP/1.1\r\n\r\n", "200 OK", html, hud},
      {"GET\t/hud\tHTTP/1.1\r\n\r\n", "200 OK", html, hud},
      {"GET\xE3\x80\x80/hud HTTP/1.1\r\n\r\n", "200 OK", html, hud},  // U+3000 separates too
      {"GET /hudx HTTP/1.1\r\n\r\n", "404 Not Found", text, "Not Found"},
      {"GET /HUD HTTP/1.1\r\n\r\n", "404 Not Found", text, "Not Found"},
      {"GET /hud/ HTTP/1.1\r\n\r\n", "404 Not Found", text, "Not Found"},
      {"GET * HTTP/1.1\r\n\r\n", "404 Not Found", text, "Not Found"},
      {"GET http://127.0.0.1:17320/ HTTP/1.1\r\n\r\n", "404 Not Found", text, "Not Found"},
      {"GET /\xFF\xFE HTTP/1.1\r\n\r\n", "404 Not Found", text, "Not Found"},
      {"GET /favicon.ico?x HTTP/1.1\r\n\r\n", "404 Not Found", text, "Not Found"},
      {"GET /api/app_icon.png?v=2 HTTP/1.1\r\n\r\n", "404 Not Found", text, "Not Found"},
      {"GET /api/app_icon.png HTTP/1.1\r\n\r\n", "200 OK", "image/png", web_file("images/app_icon.png")},
      {"GET /api/yuumi_cat.png HTTP/1.1\r\n\r\n", "200 OK", "image/png", web_file("images/yuumi_cat.png")},
      {"GET /api/sponsor_qr.jpg HTTP/1.1\r\n\r\n", "200 OK", "image/jpeg", web_file("images/sponsor_qr.jpg")},
      {"GET /api/icon/x.png HTTP/1.1\r\n\r\n", "404 Not Found", text, "Not Found"},
      {"GET /api/icon/0.png HTTP/1.1\r\n\r\n", "404 Not Found", text, "Not Found"},
      {"GET /api/hud HTTP/1.1\r\n\r\n", "200 OK", json, "null"},
      {"GET /api/hud?t=9 HTTP/1.1\r\n\r\n", "200 OK", json, "null"},
      {"GET /api/action?cmd= HTTP/1.1\r\n\r\n", "200 OK", json, R"({"ok":true})"},
      {"GET /api/game?t=1&id=5 HTTP/1.1\r\n\r\n", "404 Not Found", text, "Not Found"},
      {"POST /api/hud HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}", "200 OK", json, "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    const RawReply reply = send_request(port(), c.request);
    EXPECT_EQ(reply.status_line, "HTTP/1.1 " + c.status);
    EXPECT_EQ(reply.header("Content-Type"), c.content_type);
    EXPECT_EQ(reply.header("Content-Length"), std::to_string(c.body.size()));
    EXPECT_EQ(reply.body, c.body);
  }
}

TEST_F(PanelServer, WritesExactHeads) {
  EXPECT_EQ(get(port(), "/nothing").bytes, not_found_bytes());
  EXPECT_EQ(get(port(), "/api/action?cmd=none").bytes,
            "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: 11\r\n"
            "Cache-Control: no-cache\r\nConnection: close\r\n\r\n{\"ok\":true}");
  const std::string favicon = get(port(), "/favicon.ico").bytes;
  EXPECT_EQ(favicon, "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(favicon.size(), 46u);
}

TEST_F(PanelServer, StateRoutesServeTheCells) {
  EXPECT_TRUE(get(port(), "/api/match").body.starts_with(R"({"phase":"Idle","queue_name":"等待进入选人或对局",)"));

  sgp::MatchPanelSnapshot report;
  report.phase = "InProgress";
  handle().update_snapshot(report);
  EXPECT_TRUE(get(port(), "/api/match?t=1").body.starts_with(R"({"phase":"InProgress",)"));
  handle().clear_snapshot();
  EXPECT_TRUE(get(port(), "/api/match").body.starts_with(R"({"phase":"Idle",)"));

  matcher::HeroBuildInfo guide;
  guide.hero_id = 7;
  guide.champion_name = "诡术妖姬";
  handle().update_hero_guide(guide);
  const std::string hud = get(port(), "/api/hud").body;
  EXPECT_TRUE(hud.starts_with(R"({"hero_id":7,"champion_name":"诡术妖姬",)")) << hud;
  handle().update_hero_guide(std::nullopt);
  EXPECT_EQ(get(port(), "/api/hud").body, "null");

  const auto status = nlohmann::json::parse(get(port(), "/api/status?t=3").body);
  EXPECT_EQ(status["status_text"], "待机中");
  EXPECT_EQ(status["app_version"], "1.0.1");
}

TEST_F(PanelServer, StatusCarriesTheNewestThirtyLogLines) {
  for (int i = 1; i <= 31; ++i) handle().push_log("[1700000000] line " + std::to_string(i));
  const auto status = nlohmann::json::parse(get(port(), "/api/status").body);
  const auto& logs = status["recent_logs"];
  ASSERT_EQ(logs.size(), 30u);
  EXPECT_EQ(logs.front(), "[1700000000] line 2");
  EXPECT_EQ(logs.back(), "[1700000000] line 31");
}

TEST_F(PanelServer, HeadSplitAcrossSegmentsIsRoutedWhole) {
  EXPECT_EQ(exchange_parts(port(), {"GET /api/sta", "tus HTTP/1.1\r\n\r\n"}).body.front(), '{');

  // Many small segments that end in time are answered as one request.
  const std::string request = "GET /api/action?cmd=show_window HTTP/1.1\r\n" + host_line() +
                              "Sec-Fetch-Site: same-origin\r\n\r\n";
  std::vector<std::string> pieces;
  for (size_t at = 0; at < request.size(); at += 3) pieces.push_back(request.substr(at, 3));
  EXPECT_EQ(testing::exchange_pieces(port(), pieces, std::chrono::milliseconds(5)).body, R"({"ok":true})");
  EXPECT_EQ(drain_commands().size(), 1u);
}

TEST_F(PanelServer, CrossSiteChecksSeeTheWholeHead) {
  const std::string foreign = "Origin: http://evil.example\r\nSec-Fetch-Site: cross-site\r\n";
  // A target padded past what one receive used to take.
  const RawReply padded = send_request(
      port(), "GET /api/action?cmd=install_app_update&p=" + std::string(8200, 'A') + " HTTP/1.1\r\n" + host_line() +
                  foreign + "\r\n");
  EXPECT_EQ(padded.status_line, "HTTP/1.1 403 Forbidden");
  // The headers in a later segment than the request line.
  const RawReply later = testing::exchange_pieces(
      port(), {"GET /api/bench_wish?op=add&id=17 HTTP/1.1\r\n", host_line() + foreign + "\r\n"},
      std::chrono::milliseconds(200));
  EXPECT_EQ(later.status_line, "HTTP/1.1 403 Forbidden");
  EXPECT_TRUE(drain_commands().empty());
}

// Head shapes that browsers never send, each hiding a cross-site Origin from
// a reader that splits lines another way: refused whole, nothing acts.
TEST_F(PanelServer, HeadsThatCouldHideAHeaderAreRefusedAndNothingActs) {
  using namespace std::string_literals;
  const std::string evil = "Origin: http://evil.example";
  const std::string own_origin = "Origin: http://127.0.0.1:" + std::to_string(port());
  const std::string line = "GET /api/action?cmd=show_window HTTP/1.1";
  struct Case {
    const char* name;
    std::string head;
  };
  const std::vector<Case> cases = {
      {"bare CR between the lines", line + "\r" + host_line() + evil + "\r\n\r\n"},
      {"bare CR only", line + "\r" + evil + "\r\n\r\n"},
      {"bare CR inside a header line", line + "\r\nX-A: 1\r" + evil + "\r\n\r\n"},
      {"CR CR LF", line + "\r\n" + evil + "\r\r\n\r\n"},
      {"obs-fold after a good Origin", line + "\r\n" + own_origin + "\r\n " + evil + "\r\n\r\n"},
      {"obs-fold with a tab", line + "\r\n" + host_line() + "X-A: 1\r\n\t" + evil + "\r\n\r\n"},
      {"NUL inside a header name", line + "\r\nOri\0gin: http://evil.example\r\n\r\n"s},
      {"NUL before the name", line + "\r\n\0"s + evil + "\r\n\r\n"},
      {"NUL inside a value", line + "\r\n" + evil + "\0\r\n\r\n"s},
      {"ESC in a value", line + "\r\n" + evil + "\x1B[0m\r\n\r\n"},
      {"vertical tab in a name", line + "\r\nX\vOrigin: http://evil.example\r\n\r\n"},
      {"DEL in a name", line + "\r\nOrigin\x7F: http://evil.example\r\n\r\n"},
      {"NEL (C1) in UTF-8 as a line break", line + "\r\nX-A: 1\xC2\x85" + evil + "\r\n\r\n"},
      {"LF only, then a folded line", line + "\n" + own_origin + "\n " + evil + "\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RawReply reply = send_request(port(), c.head);
    EXPECT_EQ(reply.status_line, "HTTP/1.1 400 Bad Request");
    EXPECT_EQ(reply.body, "Bad Request");
    EXPECT_TRUE(drain_commands().empty()) << "the command ran";
  }
  // The same route with plain heads still acts: tabs inside a value and
  // heads of bare line feeds are well formed.
  for (const std::string& head : {line + "\r\n" + own_origin + "\r\nX-A: a\tb\r\n\r\n", line + "\n" + own_origin + "\n\n"}) {
    EXPECT_EQ(send_request(port(), head).status_line, "HTTP/1.1 200 OK") << head;
    EXPECT_EQ(drain_commands().size(), 1u) << head;
  }
}

TEST_F(PanelServer, HeadsThatDoNotEndAreRefusedAndNothingActs) {
  const std::string bad_request =
      "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 11\r\n"
      "Cache-Control: no-cache\r\nConnection: close\r\n\r\nBad Request";
  struct Case {
    std::string request;
    std::string status;
  };
  const std::vector<Case> cases = {
      // The peer ends its sending before the blank line.
      {"GET /api/action?cmd=show_window HTTP/1.1\r\n", "400 Bad Request"},
      {"GET /api/action?cmd=show_window", "400 Bad Request"},
      {"GET /api/picked_augment?op=clear HTTP/1.1\r\nHost: 127.0.0.1", "400 Bad Request"},
      // Past the head limit, with or without an end after it.
      {"GET /api/action?cmd=show_window&p=" + std::string(kMaxHeadSize, 'A') + " HTTP/1.1\r\n\r\n",
       "431 Request Header Fields Too Large"},
      {"GET /api/status HTTP/1.1\r\nX-Pad: " + std::string(kMaxHeadSize, 'a'), "431 Request Header Fields Too Large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request.substr(0, 60));
    auto conn = platform::connect_loopback(port(), std::chrono::milliseconds(2000));
    ASSERT_TRUE(conn);
    conn->set_timeouts(std::chrono::milliseconds(3000), std::chrono::milliseconds(3000));
    conn->send_all(c.request);
    conn->shutdown_send();
    const RawReply reply = testing::split_reply(testing::read_to_end(*conn));
    EXPECT_EQ(reply.status_line, "HTTP/1.1 " + c.status);
    if (c.status.starts_with("400")) {
      EXPECT_EQ(reply.bytes, bad_request);
    }
    EXPECT_TRUE(drain_commands().empty());
  }
  // A head exactly at the limit is still read whole.
  const std::string head_start = "GET /api/hud HTTP/1.1\r\nX-Pad: ";
  const std::string exact = head_start + std::string(kMaxHeadSize - head_start.size() - 4, 'a') + "\r\n\r\n";
  ASSERT_EQ(exact.size(), kMaxHeadSize);
  EXPECT_EQ(send_request(port(), exact).body, "null");
}

TEST_F(PanelServer, LongHeadWithinTheLimitIsAnsweredWhole) {
  const std::string padded = "GET /api/hud HTTP/1.1\r\nX-Pad: " + std::string(9000, 'a') + "\r\n\r\n";
  const RawReply reply = send_request(port(), padded);
  EXPECT_EQ(reply.status_line, "HTTP/1.1 200 OK");
  EXPECT_EQ(reply.body, "null");

  const RawReply long_target = send_request(port(), "GET /hud?" + std::string(9000, 'x') + " HTTP/1.1\r\n\r\n");
  EXPECT_EQ(long_target.body, web_file("hud.html"));
}

TEST_F(PanelServer, PeerClosingWithoutDataGetsNoReply) {
  auto conn = platform::connect_loopback(port(), std::chrono::milliseconds(2000));
  ASSERT_TRUE(conn);
  conn->set_timeouts(std::chrono::milliseconds(3000), std::chrono::milliseconds(3000));
  conn->shutdown_send();
  EXPECT_EQ(testing::read_to_end(*conn), "");

  auto closed = platform::connect_loopback(port(), std::chrono::milliseconds(2000));
  ASSERT_TRUE(closed);
  closed->close();
  EXPECT_EQ(get(port(), "/api/hud").body, "null");  // the server goes on
}

TEST_F(PanelServer, RefusesRequestsOnBehalfOfOtherSites) {
  const std::string own = std::to_string(port());
  struct Case {
    std::string target;
    std::string headers;
    bool allowed;
    bool sends_command;
  };
  const std::vector<Case> cases = {
      {"/api/status", "Host: evil.example:" + own + "\r\n", false, false},
      {"/api/status", "Host: 127.0.0.1:1\r\n", false, false},
      {"/", "Host: rebind.example\r\n", false, false},
      {"/api/status", "Host: 127.0.0.1:" + own + "\r\n", true, false},
      {"/api/status", "host: LOCALHOST:" + own + "\r\n", true, false},
      {"/api/status", "", true, false},
      {"/api/status", "Sec-Fetch-Site: cross-site\r\n", true, false},
      {"/", "Sec-Fetch-Site: cross-site\r\n", true, false},
      {"/api/action?cmd=show_window", "", true, true},
      {"/api/action?cmd=show_window", "Host: 127.0.0.1:" + own + "\r\nSec-Fetch-Site: same-origin\r\n", true, true},
      {"/api/action?cmd=show_window", "Sec-Fetch-Site: none\r\n", true, true},
      {"/api/action?cmd=show_window", "Origin: http://127.0.0.1:" + own + "\r\n", true, true},
      {"/api/action?cmd=show_window", "Sec-Fetch-Site: cross-site\r\n", false, false},
      {"/api/action?cmd=show_window", "Sec-Fetch-Site: same-site\r\n", false, false},
      {"/api/action?cmd=show_window", "Origin: http://evil.example\r\n", false, false},
      {"/api/action?cmd=show_window", "Origin: null\r\n", false, false},
      {"/api/action?cmd=show_window", "Host: evil.example\r\nSec-Fetch-Site: same-origin\r\n", false, false},
      {"/api/bench_wish?op=add&id=17", "Sec-Fetch-Site: cross-site\r\n", false, false},
      {"/api/picked_augment?op=clear", "Origin: https://evil.example\r\n", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target + " | " + c.headers);
    const RawReply reply = send_request(port(), "GET " + c.target + " HTTP/1.1\r\n" + c.headers + "\r\n");
    if (c.allowed) {
      EXPECT_EQ(reply.status_line, "HTTP/1.1 200 OK");
    } else {
      EXPECT_EQ(reply.status_line, "HTTP/1.1 403 Forbidden");
      EXPECT_EQ(reply.body, "Forbidden");
    }
    EXPECT_EQ(drain_commands().size(), c.sends_command ? 1u : 0u);
  }
  // The origin checks of a refused action leave the refresh request alone as well.
  send_request(port(), "GET /api/action?cmd=refresh_match HTTP/1.1\r\nSec-Fetch-Site: cross-site\r\n\r\n");
  EXPECT_FALSE(handle().take_refresh_request());
}

struct Expected {
  uint8_t tag;
  std::string detail;  // payload as text, empty for none
};

std::string describe(const tray::TrayCommand& command) {
  using C = tray::TrayCommand;
  if (auto* c = command.get_if<C::SetHudScale>()) return std::to_string(c->scale);
  if (auto* c = command.get_if<C::SetAutoBenchSwap>()) return c->on ? "true" : "false";
  if (auto* c = command.get_if<C::SetTheme>()) return c->dark ? "true" : "false";
  if (auto* c = command.get_if<C::SetBand>()) return c->band;
  if (auto* c = command.get_if<C::AddBenchWish>()) return std::to_string(c->champion_id);
  if (auto* c = command.get_if<C::RemoveBenchWish>()) return std::to_string(c->champion_id);
  if (auto* c = command.get_if<C::AddPickedAugment>()) return c->name;
  if (auto* c = command.get_if<C::RemovePickedAugment>()) return c->name;
  return "";
}

TEST_F(PanelServer, CommandRoutesSendTheirCommands) {
  struct Case {
    std::string target;
    std::vector<Expected> expected;
  };
  const std::vector<Case> cases = {
      {"/api/action?cmd=show_window", {{0, ""}}},
      {"/api/action?cmd=show_window&t=5", {{0, ""}}},
      {"/api/action?cmd=Show_Window", {}},
      {"/api/action?cmd=quit", {}},
      {"/api/action?cmd=ready_show", {{1, ""}}},
      {"/api/action?cmd=toggle_bench", {{2, ""}}},
      {"/api/action?cmd=toggle_build", {{3, ""}}},
      {"/api/action?cmd=hud_scale_sm", {{4, std::to_string(0.85f)}}},
      {"/api/action?cmd=hud_scale_md", {{4, std::to_string(1.0f)}}},
      {"/api/action?cmd=hud_scale_lg", {{4, std::to_string(1.15f)}}},
      {"/api/action?cmd=toggle_auto_panel", {{5, ""}}},
      {"/api/action?cmd=toggle_chat_hotkey", {{6, ""}}},
      {"/api/action?cmd=enable_bench_swap", {{7, "true"}}},
      {"/api/action?cmd=disable_bench_swap", {{7, "false"}}},
      {"/api/action?cmd=toggle_calibrate", {{16, ""}}},
      {"/api/action?cmd=theme_dark", {{17, "true"}}},
      {"/api/action?cmd=theme_light", {{17, "false"}}},
      {"/api/action?cmd=band_normal", {{18, "normal"}}},
      {"/api/action?cmd=band_casual", {{18, "casual"}}},
      {"/api/action?cmd=band_mid", {{18, "mid"}}},
      {"/api/action?cmd=band_high", {{18, "high"}}},
      {"/api/action?cmd=update_data", {{19, ""}}},
      {"/api/action?cmd=check_app_update", {{20, ""}}},
      {"/api/action?cmd=install_app_update", {{21, ""}}},
      {"/api/bench_wish?id=17&op=add", {{8, "17"}}},
      {"/api/bench_wish?op=remove&id=+9", {{9, "9"}}},
      {"/api/bench_wish?op=add&id=0", {}},
      {"/api/bench_wish?op=add&id=abc", {}},
      {"/api/bench_wish?op=add&id=-3", {}},
      {"/api/bench_wish?op=add&id=99999999999", {}},
      {"/api/bench_wish?op=drop&id=5", {}},
      {"/api/bench_wish?op=remove&id=5&id=6", {{9, "6"}}},
      {"/api/picked_augment?op=add&name=%E9%87%8F%E5%AD%90+%E8%AE%A1%E7%AE%97%20", {{13, "量子 计算"}}},
      {"/api/picked_augment?name=%20x%20&op=remove", {{14, "x"}}},
      {"/api/picked_augment?op=add&name=%20%20", {}},
      {"/api/picked_augment?op=add", {}},
      {"/api/picked_augment?op=clear", {{15, ""}}},
      {"/api/picked_augment?op=add&name=a%0A%5B0%5D%20b%0D%7F%09", {{13, "a[0] b"}}},
      {"/api/picked_augment?op=add&name=%0A%0D", {}},
      {"/api/picked_augment?op=Clear", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(get(port(), c.target).body, R"({"ok":true})");
    const auto commands = drain_commands();
    ASSERT_EQ(commands.size(), c.expected.size());
    for (size_t i = 0; i < commands.size(); ++i) {
      EXPECT_EQ(commands[i].tag(), c.expected[i].tag);
      EXPECT_EQ(describe(commands[i]), c.expected[i].detail);
    }
  }
}

TEST_F(PanelServer, RefreshActionSetsTheFlagOnce) {
  EXPECT_FALSE(handle().take_refresh_request());
  EXPECT_EQ(get(port(), "/api/action?cmd=refresh_match").body, R"({"ok":true})");
  EXPECT_TRUE(drain_commands().empty());
  EXPECT_TRUE(handle().take_refresh_request());
  EXPECT_FALSE(handle().take_refresh_request());
}

// A server over the small statistics data of the matcher tests, with a
// recording command channel and a recording site opener.
class PanelDataServer : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string dir = std::string(VORLINK_SOURCE_DIR) + "/tests/data/matcher/";
    auto db = matcher::AugmentDatabase::load(dir + "guide_augments.json", dir + "guide_stats.json");
    ASSERT_TRUE(db) << db.error();
    auto [sender, receiver] = tray::command_channel();
    receiver_ = std::make_unique<tray::CommandReceiver>(std::move(receiver));
    ServerOptions options;
    options.port = 0;
    options.icon_map_candidates = std::vector<std::filesystem::path>{};
    options.site_targets = {{"vordata", "https://vordata.example/"}, {"mailto_qq", "mailto:a@b.example?subject=x"}};
    PanelServices services{nullptr, nullptr, std::make_shared<const matcher::AugmentDatabase>(std::move(db.value())),
                           sender};
    options.open_address = [this](const std::string& address) {
      std::lock_guard lock(opened_mutex_);
      opened_.push_back(address);
    };
    handle_ = WebPanelHandle::start(std::move(services), AppStatusDto{}, options).value();
    ASSERT_TRUE(handle_->port());
  }
  uint16_t port() const { return *handle_->port(); }
  std::vector<std::string> opened() {
    std::lock_guard lock(opened_mutex_);
    return std::exchange(opened_, {});
  }

  std::unique_ptr<tray::CommandReceiver> receiver_;
  std::shared_ptr<WebPanelHandle> handle_;
  std::mutex opened_mutex_;
  std::vector<std::string> opened_;
};

TEST_F(PanelDataServer, DataRoutesAnswerAsJsonWithSortedKeysAndWidenedFloats) {
  const std::string json = "application/json; charset=utf-8";
  struct Case {
    std::string target;
    std::string starts;  // the body's start
    std::string contains;
  };
  const std::vector<Case> cases = {
      {"/api/heroes", R"({"band":"normal","heroes":[{"games":)", R"({"games":12345,"id":81,"name":"Ezreal",)"},
      {"/api/heroes", R"({"band":"normal","heroes":[{"games":)", R"("win_rate":52.349998474121094)"},
      {"/api/heroes?t=1", R"({"band":"normal","heroes":[)", R"(],"patch":"14.23"})"},
      {"/api/augments_list", R"([")", R"("暴击律动")"},
      {"/api/hero_detail?id=81", R"({"hero":{"augments":[)", R"(},"ok":true})"},
      {"/api/hero_detail?id=+81&x=1", R"({"hero":{)", R"("id":81,)"},
      {"/api/hero_detail?id=abc", R"({"error":"未找到该英雄数据","ok":false})", ""},
      {"/api/hero_detail?id=0", R"({"error":"未找到该英雄数据","ok":false})", ""},
      {"/api/hero_detail?id=-81", R"({"error":"未找到该英雄数据","ok":false})", ""},
      {"/api/hero_detail?id=99999999999", R"({"error":"未找到该英雄数据","ok":false})", ""},
      {"/api/hero_detail?id=", R"({"error":"未找到该英雄数据","ok":false})", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const RawReply reply = get(port(), c.target);
    EXPECT_EQ(reply.status_line, "HTTP/1.1 200 OK");
    EXPECT_EQ(reply.header("Content-Type"), json);
    EXPECT_TRUE(reply.body.starts_with(c.starts)) << reply.body.substr(0, 200);
    EXPECT_NE(reply.body.find(c.contains), std::string::npos) << reply.body.substr(0, 200);
    EXPECT_TRUE(nlohmann::json::accept(reply.body));
  }
  // The list is sorted and without duplicates.
  const auto names = nlohmann::json::parse(get(port(), "/api/augments_list").body).get<std::vector<std::string>>();
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

TEST_F(PanelDataServer, BenchSwapChecksInOrder) {
  const auto body = [&](const std::string& target) { return get(port(), target).body; };
  // Automatic swap off: the disclaimer first, whatever the id.
  EXPECT_EQ(body("/api/bench_swap?id=0"), R"({"error":"需先阅读免责声明并开启高风险抢英雄开关","ok":false})");
  EXPECT_EQ(body("/api/bench_swap?id=81"), R"({"error":"需先阅读免责声明并开启高风险抢英雄开关","ok":false})");
  handle_->update_status([](AppStatusDto& s) { s.auto_bench_swap = true; });
  EXPECT_EQ(body("/api/bench_swap?id=0"), R"({"error":"无效英雄 ID","ok":false})");
  EXPECT_EQ(body("/api/bench_swap?id=-5"), R"({"error":"无效英雄 ID","ok":false})");
  EXPECT_EQ(body("/api/bench_swap?id=abc"), R"({"error":"无效英雄 ID","ok":false})");
  // No client in this server.
  EXPECT_EQ(body("/api/bench_swap?id=81"), R"({"error":"未连接到 LOL 客户端","ok":false})");
  // A foreign page cannot swap.
  EXPECT_EQ(send_request(port(), "GET /api/bench_swap?id=81 HTTP/1.1\r\nSec-Fetch-Site: cross-site\r\n\r\n").status_line,
            "HTTP/1.1 403 Forbidden");
}

TEST_F(PanelDataServer, OpenSiteOpensOnlyTheKeysSetting) {
  const RawReply known = get(port(), "/api/open_site?site=vordata&x=1");
  EXPECT_EQ(known.status_line, "HTTP/1.1 200 OK");
  EXPECT_EQ(known.body, R"({"ok":true})");
  EXPECT_EQ(opened(), std::vector<std::string>{"https://vordata.example/"});
  EXPECT_EQ(get(port(), "/api/open_site?site=mailto_qq").body, R"({"ok":true})");
  EXPECT_EQ(opened(), std::vector<std::string>{"mailto:a@b.example?subject=x"});
  for (const std::string key : {"VORDATA", "", "https://evil.example/", "vordata%20", "tolvykit"}) {
    SCOPED_TRACE(key);
    const RawReply unknown = get(port(), "/api/open_site?site=" + key);
    EXPECT_EQ(unknown.status_line, "HTTP/1.1 400 Bad Request");
    EXPECT_EQ(unknown.header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(unknown.body, R"({"ok":false})");
  }
  EXPECT_EQ(send_request(port(), "GET /api/open_site?site=vordata HTTP/1.1\r\nOrigin: http://evil.example\r\n\r\n")
                .status_line,
            "HTTP/1.1 403 Forbidden");
  EXPECT_TRUE(opened().empty());
}

TEST(PanelSites, EveryKeyOfThePagesHasATarget) {
  const SiteTargets sites = default_site_targets();
  for (const char* key : {"vordata", "dunmere", "tolvykit", "dunmere_repo", "cc_license", "mailto_qq", "github_repo",
                          "github_issue", "github_feature"}) {
    ASSERT_TRUE(sites.contains(key)) << key;
    const std::string& address = sites.find(key)->second;
    EXPECT_TRUE(address.starts_with("https://") || address.starts_with("mailto:")) << key;
  }
  EXPECT_EQ(sites.size(), 9u);
}

TEST(PanelServerStart, TakenPortLeavesAWorkingHandleWithoutServer) {
  auto taken = platform::Listener::bind_loopback(0);
  ASSERT_TRUE(taken);
  ServerOptions options;
  options.port = taken->port();
  options.icon_map_candidates = std::vector<std::filesystem::path>{};
  auto [sender, receiver] = tray::command_channel();
  auto handle = WebPanelHandle::start(PanelServices{nullptr, nullptr, nullptr, sender}, AppStatusDto{}, options).value();
  ASSERT_TRUE(handle);
  EXPECT_FALSE(handle->port());
  handle->push_log("[1] still works");
  EXPECT_EQ(handle->get_snapshot().phase, "Idle");
  EXPECT_EQ(handle->cells().status->with_lock([](const AppStatusDto& s) { return s.recent_logs.size(); }), 1u);
}

TEST(PanelServerStart, ConnectionsBeyondTheBoundCloseTheOldestAndRequestsGoOnAtOnce) {
  ServerOptions options;
  options.port = 0;
  options.icon_map_candidates = std::vector<std::filesystem::path>{};
  options.max_open = 3;
  options.io_timeout = std::chrono::milliseconds(20000);
  auto [sender, receiver] = tray::command_channel();
  auto handle = WebPanelHandle::start(PanelServices{nullptr, nullptr, nullptr, sender}, AppStatusDto{}, options).value();
  ASSERT_TRUE(handle->port());
  const uint16_t port = *handle->port();

  // Connections are accepted in the order they were made; each request
  // below opens one more, which the bound counts too.
  std::vector<platform::Socket> idle;
  for (int i = 0; i < 6; ++i) {
    auto conn = platform::connect_loopback(port, std::chrono::milliseconds(2000));
    ASSERT_TRUE(conn);
    ASSERT_TRUE(conn->send_all("G"));
    idle.push_back(std::move(*conn));
    EXPECT_EQ(get(port, "/api/hud").body, "null") << i;
  }
  char byte;
  // The oldest were closed unanswered to make room for the newer ones ...
  for (size_t i = 0; i < 4; ++i) {
    idle[i].set_timeouts(std::chrono::milliseconds(5000), std::chrono::milliseconds(5000));
    EXPECT_EQ(idle[i].receive_some(&byte, 1), 0) << i;
  }
  // ... the newest is still held, its head still welcome.
  ASSERT_TRUE(idle[5].send_all("ET /api/hud HTTP/1.1\r\n\r\n"));
  idle[5].set_timeouts(std::chrono::milliseconds(5000), std::chrono::milliseconds(5000));
  EXPECT_EQ(testing::split_reply(testing::read_to_end(idle[5])).body, "null");
}

TEST(PanelServerStart, HeadNotEndedInTimeIsRefusedEvenWhileBytesKeepComing) {
  ServerOptions options;
  options.port = 0;
  options.icon_map_candidates = std::vector<std::filesystem::path>{};
  options.io_timeout = std::chrono::milliseconds(600);
  auto [sender, receiver] = tray::command_channel();
  auto handle = WebPanelHandle::start(PanelServices{nullptr, nullptr, nullptr, sender}, AppStatusDto{}, options).value();
  ASSERT_TRUE(handle->port());

  // One byte every 100 ms: each receive is quick, the head as a whole is late.
  const std::string request = "GET /api/action?cmd=show_window HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  std::vector<std::string> pieces;
  for (char c : request) pieces.emplace_back(1, c);
  const auto started = std::chrono::steady_clock::now();
  const RawReply reply = testing::exchange_pieces(*handle->port(), pieces, std::chrono::milliseconds(100),
                                                  /*stop_on_reply=*/true);
  EXPECT_EQ(reply.status_line, "HTTP/1.1 400 Bad Request");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(3000));
  EXPECT_FALSE(receiver.try_recv().has_value());
}

TEST(PanelServerStart, PeerStillSendingAfterItsReplyGivesUpItsConnectionSoon) {
  ServerOptions options;
  options.port = 0;
  options.icon_map_candidates = std::vector<std::filesystem::path>{};
  options.max_handlers = 1;
  options.io_timeout = std::chrono::milliseconds(10000);
  auto [sender, receiver] = tray::command_channel();
  auto handle = WebPanelHandle::start(PanelServices{nullptr, nullptr, nullptr, sender}, AppStatusDto{}, options).value();
  ASSERT_TRUE(handle->port());
  const uint16_t port = *handle->port();

  auto trickler = platform::connect_loopback(port, std::chrono::milliseconds(2000));
  ASSERT_TRUE(trickler);
  trickler->set_timeouts(std::chrono::milliseconds(3000), std::chrono::milliseconds(3000));
  ASSERT_TRUE(trickler->send_all("GET /api/hud HTTP/1.1\r\n\r\n"));
  EXPECT_EQ(testing::split_reply(testing::read_to_end(*trickler)).body, "null");
  // The peer goes on sending a byte now and then, never closing ...
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    while (!stop && trickler->send_all("x")) std::this_thread::sleep_for(std::chrono::milliseconds(40));
  });
  // ... yet the one connection slot is free again well before the I/O time-out.
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  EXPECT_EQ(get(port, "/api/hud").body, "null");
  stop = true;
  trickle.join();
}

TEST(PanelReplies, RedirectHasItsFixedHead) {
  auto listener = platform::Listener::bind_loopback(0);
  ASSERT_TRUE(listener);
  auto client = platform::connect_loopback(listener->port(), std::chrono::milliseconds(2000));
  ASSERT_TRUE(client);
  auto server = listener->accept();
  ASSERT_TRUE(server);
  // Every control character goes (C0, DEL, C1 in UTF-8); other characters,
  // their continuation bytes in 0x80-0x9F included, stay.
  write_redirect(*server, std::string("https://cdn.example/a\r\nSet-Cookie: x=1\0\x7F\t\x1B\xC2\x85\xC2\x9F") +
                              "\xE4\xB8\x80\xC2\xA0.png");
  server->close();
  client->set_timeouts(std::chrono::milliseconds(2000), std::chrono::milliseconds(2000));
  EXPECT_EQ(testing::read_to_end(*client),
            "HTTP/1.1 302 Found\r\nLocation: https://cdn.example/aSet-Cookie: x=1\xE4\xB8\x80\xC2\xA0.png\r\n"
            "Cache-Control: public, max-age=86400\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
}

}  // namespace
}  // namespace web_panel
