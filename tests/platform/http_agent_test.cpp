#include "platform/http_agent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <chrono>
#include <thread>

#include "fakes/https_server.h"

using namespace std::chrono_literals;
using platform::HttpAgent;
using platform::HttpAgentOptions;
using platform::HttpOutcome;

namespace {

// Generous limits, so a loaded machine does not fail tests that are not about
// time-outs; those set their own.
HttpAgentOptions loopback_options(base::Millis connect_timeout = 5s, base::Millis read_timeout = 5s) {
  HttpAgentOptions o;
  o.accept_self_signed_loopback = true;
  o.connect_timeout = connect_timeout;
  o.read_timeout = read_timeout;
  return o;
}

std::shared_ptr<HttpAgent> make_agent(HttpAgentOptions options) {
  auto agent = HttpAgent::create(std::move(options));
  EXPECT_TRUE(agent.ok()) << agent.error();
  return *agent;
}

void answer_text(httplib::Response& res, const std::string& text) { res.set_content(text, "text/plain"); }

}  // namespace

TEST(HttpAgent, SendsHeadersAndBodiesAndReusesTheConnection) {
  fakes::HttpsServer server;
  server.on_get("/echo", [](const httplib::Request& req, httplib::Response& res) {
    res.set_header("X-Seen", req.get_header_value("X-Probe"));
    answer_text(res, "get:" + req.target);
  });
  server.on_post("/echo", [](const httplib::Request& req, httplib::Response& res) {
    answer_text(res, "post:" + req.body + ":" + req.get_header_value("Content-Length"));
  });
  auto agent = make_agent(loopback_options());

  auto got = agent->get(server.url("/echo?a=1&b=%20"), {{"X-Probe", "value 1"}});
  ASSERT_EQ(got.outcome, HttpOutcome::Complete) << got.error;
  EXPECT_TRUE(got.ok());
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(got.body, "get:/echo?a=1&b=%20");
  EXPECT_EQ(got.header("x-seen"), "value 1");

  auto posted = agent->post(server.url("/echo"), {{"Content-Type", "application/json"}}, R"({"k":1})");
  EXPECT_EQ(posted.body, R"(post:{"k":1}:7)");
  auto empty = agent->post(server.url("/echo"), {}, "");
  EXPECT_TRUE(empty.ok());
  EXPECT_EQ(empty.body, "post::0");

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].remote_port, requests[1].remote_port);
  EXPECT_EQ(requests[1].remote_port, requests[2].remote_port);
}

TEST(HttpAgent, ErrorStatusesAreAnswersNotTransportFailures) {
  fakes::HttpsServer server;
  server.serve("/missing", 404, R"({"message":"no"})");
  server.serve("/broken", 500, "boom");
  server.serve("/moved", 302, "");
  auto agent = make_agent(loopback_options());
  struct Case {
    const char* path;
    int status;
    bool ok;
  } cases[] = {{"/missing", 404, false}, {"/broken", 500, false}, {"/moved", 302, true}};
  for (const auto& c : cases) {
    auto r = agent->get(server.url(c.path));
    EXPECT_EQ(r.outcome, HttpOutcome::Complete) << c.path;
    EXPECT_EQ(r.status, c.status) << c.path;
    EXPECT_EQ(r.ok(), c.ok) << c.path;
  }
}

TEST(HttpAgent, RefusedConnectionIsATransportFailure) {
  HttpAgentOptions o = loopback_options();
  o.connect_timeout = 5s;
  auto agent = make_agent(o);
  auto start = std::chrono::steady_clock::now();
  auto r = agent->get("https://127.0.0.1:" + std::to_string(fakes::refused_port()) + "/");
  EXPECT_EQ(r.outcome, HttpOutcome::TransportFailed);
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(r.error.empty());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);  // at once, not after the time-out
}

TEST(HttpAgent, SelfSignedCertificateIsTakenOnlyFromLoopbackAgentsOn127001) {
  fakes::HttpsServer server;  // self-signed for 127.0.0.1
  server.serve("/", 200, "hello");
  auto loopback = make_agent(loopback_options());
  EXPECT_TRUE(loopback->get(server.url("/")).ok());

  HttpAgentOptions strict = loopback_options();
  strict.accept_self_signed_loopback = false;
  auto checked = make_agent(strict);
  auto refused = checked->get(server.url("/"));
  EXPECT_EQ(refused.outcome, HttpOutcome::TransportFailed);
}

TEST(HttpAgent, NonLoopbackHostWithSelfSignedCertificateIsRefusedEvenWhenPinnedToLoopback) {
  fakes::HttpsServer server(fakes::self_signed_identity("client.example.test"));
  server.serve("/", 200, "hello");
  HttpAgentOptions o = loopback_options();
  o.pins.push_back({"client.example.test", server.port(), "127.0.0.1"});
  auto agent = make_agent(o);
  auto r = agent->get(server.url_for_host("client.example.test", "/"));
  EXPECT_EQ(r.outcome, HttpOutcome::TransportFailed);
  EXPECT_EQ(server.request_count(), 0u);
}

TEST(HttpAgent, ChecksChainAndHostNameAgainstTheExtraCa) {
  fakes::TestCa ca;
  fakes::HttpsServer good(ca.issue("hn10.gateway.test"));
  good.serve("/", 200, "verified");
  fakes::HttpsServer wrong_name(ca.issue("other.gateway.test"));
  wrong_name.serve("/", 200, "wrong");

  HttpAgentOptions o;
  o.extra_ca_file = ca.cert_file();
  o.pins = {{"hn10.gateway.test", good.port(), "127.0.0.1"}, {"hn10.gateway.test", wrong_name.port(), "127.0.0.1"}};
  auto trusting = make_agent(o);
  auto r = trusting->get(good.url_for_host("hn10.gateway.test", "/"));
  EXPECT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.body, "verified");
  EXPECT_EQ(trusting->get(wrong_name.url_for_host("hn10.gateway.test", "/")).outcome, HttpOutcome::TransportFailed);

  o.extra_ca_file.clear();
  auto system_only = make_agent(o);
  EXPECT_EQ(system_only->get(good.url_for_host("hn10.gateway.test", "/")).outcome, HttpOutcome::TransportFailed);
}

TEST(HttpAgent, UnreadableExtraCaFileFailsCreation) {
  HttpAgentOptions o;
  o.extra_ca_file = "/nonexistent/ca.pem";
  auto agent = HttpAgent::create(o);
  ASSERT_FALSE(agent.ok());
  EXPECT_NE(agent.error().find("/nonexistent/ca.pem"), std::string::npos);
}

TEST(HttpAgent, BodyIsCutAtTheLimitWithoutError) {
  fakes::HttpsServer server;
  const std::string big(3 * 1024 * 1024, 'x');
  std::string exact(1000, 'y');
  server.serve("/big", 200, big, "application/octet-stream");
  server.serve("/exact", 200, exact, "application/octet-stream");
  server.serve("/empty", 200, "", "application/octet-stream");
  auto agent = make_agent(loopback_options());

  auto cut = agent->get(server.url("/big"), {}, 2 * 1024 * 1024);
  ASSERT_EQ(cut.outcome, HttpOutcome::Complete) << cut.error;
  EXPECT_TRUE(cut.truncated);
  EXPECT_EQ(cut.body.size(), 2u * 1024 * 1024);
  auto whole = agent->get(server.url("/exact"), {}, 1000);
  EXPECT_FALSE(whole.truncated);
  EXPECT_EQ(whole.body, exact);
  auto empty = agent->get(server.url("/empty"));
  EXPECT_TRUE(empty.ok());
  EXPECT_TRUE(empty.body.empty());
}

TEST(HttpAgent, SilentServerEndsAfterTheReadTimeout) {
  fakes::HttpsServer server;
  server.set_silent(true);
  auto agent = make_agent(loopback_options(5s, 300ms));
  auto start = std::chrono::steady_clock::now();
  auto r = agent->get(server.url("/liveclientdata/allgamedata"));
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.outcome, HttpOutcome::TransportFailed);
  EXPECT_GE(took, 280ms);
  EXPECT_LT(took, 2s);
}

TEST(HttpAgent, PeerThatNeverHandshakesEndsAfterTheConnectTimeout) {
  fakes::SilentTcpServer silent;
  HttpAgentOptions o = loopback_options();
  o.connect_timeout = 200ms;
  o.read_timeout = 5s;
  auto agent = make_agent(o);
  auto start = std::chrono::steady_clock::now();
  auto r = agent->get("https://127.0.0.1:" + std::to_string(silent.port()) + "/");
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.outcome, HttpOutcome::TransportFailed);
  EXPECT_GE(took, 180ms);
  EXPECT_LT(took, 2s);
}

TEST(HttpAgent, StalledBodyIsABodyFailureWithTheStatusKept) {
  fakes::HttpsServer server;
  server.on_get("/stall", [&server](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(
        10000, "application/octet-stream", [&server](size_t offset, size_t, httplib::DataSink& sink) {
          if (offset == 0) {
            sink.write("partial", 7);
            return true;
          }
          server.wait_until_stopped(3s);
          return false;
        });
  });
  auto agent = make_agent(loopback_options(5s, 300ms));
  auto r = agent->get(server.url("/stall"));
  EXPECT_EQ(r.outcome, HttpOutcome::BodyFailed);
  EXPECT_EQ(r.status, 200);
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(r.body.empty());
}

TEST(HttpAgent, ReadTimeoutIsPerReadNotOverall) {
  fakes::HttpsServer server;
  server.on_get("/trickle", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
      if (offset >= 16) {
        sink.done();
        return true;
      }
      std::this_thread::sleep_for(150ms);
      sink.write("ab", 2);
      return true;
    });
  });
  auto agent = make_agent(loopback_options(5s, 600ms));
  auto start = std::chrono::steady_clock::now();
  auto r = agent->get(server.url("/trickle"));
  EXPECT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.body, "abababababababab");
  EXPECT_GT(std::chrono::steady_clock::now() - start, 600ms);  // longer than any one read may wait
}

TEST(HttpAgent, RedirectsAreFollowedOnlyWhenAskedAndNeverFromLoopback) {
  fakes::TestCa ca;
  fakes::HttpsServer server(ca.issue("releases.test"));
  server.on_get("/start", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/final"); });
  server.on_get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
  server.serve("/final", 200, "arrived");

  HttpAgentOptions o;
  o.extra_ca_file = ca.cert_file();
  o.pins = {{"releases.test", server.port(), "127.0.0.1"}};
  o.follow_redirects = true;
  o.max_redirects = 3;
  auto following = make_agent(o);
  auto r = following->get(server.url_for_host("releases.test", "/start"));
  EXPECT_EQ(r.body, "arrived");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(following->get(server.url_for_host("releases.test", "/loop")).outcome, HttpOutcome::TransportFailed);

  fakes::HttpsServer loopback_server;
  loopback_server.on_get("/start", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/final"); });
  loopback_server.serve("/final", 200, "arrived");
  HttpAgentOptions lo = loopback_options();
  lo.follow_redirects = true;
  auto loopback = make_agent(lo);
  auto not_followed = loopback->get(loopback_server.url("/start"));
  EXPECT_EQ(not_followed.status, 302);
  EXPECT_EQ(loopback_server.request_count("/final"), 0u);
}

TEST(HttpAgent, LoopbackRequestsBypassTheProxyOthersUseIt) {
  fakes::TestCa ca;
  fakes::HttpsServer server(ca.issue("updates.test"));
  server.serve("/", 200, "direct");
  fakes::HttpsServer loopback_server;
  loopback_server.serve("/", 200, "direct");
  const std::string dead_proxy = "http://127.0.0.1:" + std::to_string(fakes::refused_port());

  HttpAgentOptions lo = loopback_options();
  lo.proxy = dead_proxy;
  EXPECT_TRUE(make_agent(lo)->get(loopback_server.url("/")).ok());

  HttpAgentOptions o;
  o.extra_ca_file = ca.cert_file();
  o.pins = {{"updates.test", server.port(), "127.0.0.1"}};
  o.proxy = dead_proxy;
  EXPECT_EQ(make_agent(o)->get(server.url_for_host("updates.test", "/")).outcome, HttpOutcome::TransportFailed);
  o.proxy.clear();
  EXPECT_TRUE(make_agent(o)->get(server.url_for_host("updates.test", "/")).ok());
}

TEST(HttpAgent, ServesManyThreadsAtOnce) {
  fakes::HttpsServer server;
  server.on_get("/n/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
    answer_text(res, req.matches[1].str());
  });
  auto agent = make_agent(loopback_options());
  std::mutex m;
  std::vector<std::string> failures;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) {
        std::string n = std::to_string(t * 100 + i);
        auto r = agent->get(server.url("/n/" + n));
        if (!r.ok() || r.body != n) {
          std::lock_guard lock(m);
          failures.push_back(n + ": " + std::to_string(r.status) + " " + r.error + " [" + r.body + "]");
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_TRUE(failures.empty()) << failures.size() << " failed, first " << failures.front();
}

TEST(HttpAgentRules, UrlHostAndLoopbackCheck) {
  struct Case {
    const char* url;
    const char* host;
    bool skips;
  } cases[] = {
      {"https://127.0.0.1:2999/liveclientdata/allgamedata", "127.0.0.1", true},
      {"https://127.0.0.1/", "127.0.0.1", true},
      {"HTTPS://127.0.0.1:1/", "127.0.0.1", true},
      {"http://127.0.0.1:17320/", "127.0.0.1", false},
      {"https://user:pw@127.0.0.1:5/", "127.0.0.1", true},
      {"https://127.0.0.1.evil.test/", "127.0.0.1.evil.test", false},
      {"https://evil.test/?127.0.0.1", "evil.test", false},
      {"https://127.0.0.1@evil.test/", "evil.test", false},
      {"https://localhost:1/", "localhost", false},
      {"https://[::1]:8080/", "::1", false},
      {"no url", "", false},
  };
  HttpAgentOptions loopback;
  loopback.accept_self_signed_loopback = true;
  HttpAgentOptions strict;
  for (const auto& c : cases) {
    EXPECT_EQ(platform::url_host(c.url), c.host) << c.url;
    EXPECT_EQ(platform::skips_certificate_checks(loopback, c.url), c.skips) << c.url;
    EXPECT_FALSE(platform::skips_certificate_checks(strict, c.url)) << c.url;
  }
}

TEST(HttpAgent, SpeaksPlainHttpToo) {
  httplib::Server plain;
  plain.Get("/api/action", [](const httplib::Request& req, httplib::Response& res) {
    answer_text(res, req.get_param_value("cmd"));
  });
  int port = plain.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { plain.listen_after_bind(); });
  while (!plain.is_running()) std::this_thread::sleep_for(1ms);
  {
    HttpAgentOptions o;
    o.connect_timeout = 250ms;
    o.read_timeout = 400ms;
    auto agent = make_agent(o);
    auto r = agent->get("http://127.0.0.1:" + std::to_string(port) + "/api/action?cmd=show_window");
    EXPECT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.body, "show_window");
  }
  plain.stop();
  serving.join();
}
