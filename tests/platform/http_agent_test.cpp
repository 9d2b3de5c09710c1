// The HTTP agent (libcurl on Linux, WinHTTP on Windows) against the named fake
// servers of agent_scene_view.h, one body for both. Where Wine's WinHTTP
// differs from Windows' own, the test says so in its output.

#include "platform/http_agent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/agent_scene_view.h"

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
  return agent.ok() ? *agent : nullptr;
}

class HttpAgentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scene = agent_scene::View::get();
    if (!scene) GTEST_FAIL() << "fake servers missing";
  }

  // Requests the named server (or one path of it) has seen so far, asked through LOOPBACK.
  int request_count(const std::string& server, const std::string& path = "") const {
    auto agent = make_agent(loopback_options());
    auto r = agent->get(scene->url("LOOPBACK", "/count/" + server + path));
    EXPECT_TRUE(r.ok()) << r.error;
    return r.ok() ? std::stoi(r.body) : -1;
  }

  // Windows cancels a request whose peer the agent refuses before its bytes
  // leave. Wine's WinHTTP sends it all the same (the answer is still refused),
  // so there the count is not checked.
  void expect_nothing_reached(const std::string& server, int before) const {
    if (scene->under_wine()) {
      std::cout << "[   NOTE   ] Wine sends a request before its cancellation takes effect; " << server
                << " not checked\n";
      return;
    }
    EXPECT_EQ(request_count(server), before) << "the request reached a server whose certificate was refused";
  }

  HttpAgentOptions trusting_the_test_ca(const std::string& host, const std::string& server) const {
    HttpAgentOptions o = loopback_options();
    o.accept_self_signed_loopback = false;
    o.extra_ca_file = scene->ca_file();
    o.pins = {{host, scene->port(server), "127.0.0.1"}};
    return o;
  }

  const agent_scene::View* scene = nullptr;
};

}  // namespace

TEST_F(HttpAgentTest, SendsHeadersAndBodiesAndReusesTheConnection) {
  HttpAgentOptions o = loopback_options();
  o.user_agent = "VorlinkTest/1";
  auto agent = make_agent(o);
  auto got = agent->get(scene->url("LOOPBACK", "/echo?a=1&b=%20"), {{"X-Probe", "value 1"}});
  ASSERT_EQ(got.outcome, HttpOutcome::Complete) << got.error;
  EXPECT_TRUE(got.ok());
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(got.body, "get:/echo?a=1&b=%20");
  EXPECT_EQ(got.header("x-seen"), "value 1");
  EXPECT_EQ(got.header("X-User-Agent"), "VorlinkTest/1");

  auto posted = agent->post(scene->url("LOOPBACK", "/echo"), {{"Content-Type", "application/json"}}, R"({"k":1})");
  EXPECT_EQ(posted.body, R"(post:{"k":1}:7)");
  auto empty = agent->post(scene->url("LOOPBACK", "/echo"), {}, "");
  EXPECT_TRUE(empty.ok()) << empty.error;
  EXPECT_EQ(empty.body, "post::0");

  // Kept-alive connections: all three came from one client port.
  EXPECT_EQ(got.header("X-Remote-Port"), posted.header("X-Remote-Port"));
  EXPECT_EQ(posted.header("X-Remote-Port"), empty.header("X-Remote-Port"));
}

TEST_F(HttpAgentTest, ErrorStatusesAreAnswersNotTransportFailures) {
  auto agent = make_agent(loopback_options());
  struct Case {
    const char* path;
    int status;
    bool ok;
  } cases[] = {{"/missing", 404, false}, {"/broken", 500, false}, {"/moved", 302, true}};
  for (const auto& c : cases) {
    auto r = agent->get(scene->url("LOOPBACK", c.path));
    EXPECT_EQ(r.outcome, HttpOutcome::Complete) << c.path << ": " << r.error;
    EXPECT_EQ(r.status, c.status) << c.path;
    EXPECT_EQ(r.ok(), c.ok) << c.path;
  }
}

TEST_F(HttpAgentTest, RefusedConnectionIsATransportFailure) {
  auto agent = make_agent(loopback_options());
  auto start = std::chrono::steady_clock::now();
  auto r = agent->get(scene->url("REFUSED", "/"));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.outcome, HttpOutcome::TransportFailed);
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(r.error.empty());
  EXPECT_FALSE(r.certificate_refused);
  if (scene->refusal_is_immediate()) {
    EXPECT_LT(took, 1s);  // at once, not after the 5 s connect time-out
  }
}

TEST_F(HttpAgentTest, SelfSignedCertificateIsTakenOnlyFromLoopbackAgentsOn127001) {
  EXPECT_TRUE(make_agent(loopback_options())->get(scene->url("LOOPBACK", "/echo")).ok());

  HttpAgentOptions strict = loopback_options();
  strict.accept_self_signed_loopback = false;
  auto refused = make_agent(strict)->get(scene->url("LOOPBACK", "/echo"));
  EXPECT_EQ(refused.outcome, HttpOutcome::TransportFailed);
  EXPECT_FALSE(refused.error.empty());
  EXPECT_TRUE(refused.certificate_refused);
}

TEST_F(HttpAgentTest, NonLoopbackHostWithSelfSignedCertificateIsRefusedEvenWhenPinnedToLoopback) {
  HttpAgentOptions o = loopback_options();
  o.pins.push_back({"client.example.test", scene->port("FOREIGN"), "127.0.0.1"});
  const int before = request_count("FOREIGN");
  auto r = make_agent(o)->get(scene->url_for_host("FOREIGN", "client.example.test", "/echo"));
  EXPECT_EQ(r.outcome, HttpOutcome::TransportFailed);
  expect_nothing_reached("FOREIGN", before);
}

TEST_F(HttpAgentTest, ChecksChainAndHostNameAgainstTheExtraCa) {
  HttpAgentOptions o = trusting_the_test_ca("hn10.gateway.test", "GATEWAY");
  o.pins.push_back({"hn10.gateway.test", scene->port("WRONG_NAME"), "127.0.0.1"});
  auto trusting = make_agent(o);
  ASSERT_TRUE(trusting);
  auto r = trusting->get(scene->url_for_host("GATEWAY", "hn10.gateway.test", "/echo"));
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.body, "get:/echo");
  EXPECT_EQ(r.header("X-Host"), "hn10.gateway.test:" + std::to_string(scene->port("GATEWAY")));

  const int wrong_before = request_count("WRONG_NAME");
  const auto misnamed = trusting->get(scene->url_for_host("WRONG_NAME", "hn10.gateway.test", "/echo"));
  EXPECT_EQ(misnamed.outcome, HttpOutcome::TransportFailed);
  EXPECT_TRUE(misnamed.certificate_refused) << misnamed.error;
  expect_nothing_reached("WRONG_NAME", wrong_before);

  o.extra_ca_file.clear();
  auto system_only = make_agent(o);
  const auto unknown_root = system_only->get(scene->url_for_host("GATEWAY", "hn10.gateway.test", "/echo"));
  EXPECT_EQ(unknown_root.outcome, HttpOutcome::TransportFailed);
  EXPECT_TRUE(unknown_root.certificate_refused) << unknown_root.error;
}

TEST_F(HttpAgentTest, UnreadableExtraCaFileFailsCreation) {
  HttpAgentOptions o;
  o.extra_ca_file = scene->missing_ca_file();
  auto agent = HttpAgent::create(o);
  ASSERT_FALSE(agent.ok());
  EXPECT_NE(agent.error().find(o.extra_ca_file), std::string::npos);
}

TEST_F(HttpAgentTest, BodyIsCutAtTheLimitWithoutError) {
  auto agent = make_agent(loopback_options());
  auto cut = agent->get(scene->url("LOOPBACK", "/big"), {}, 2 * 1024 * 1024);
  ASSERT_EQ(cut.outcome, HttpOutcome::Complete) << cut.error;
  EXPECT_TRUE(cut.truncated);
  EXPECT_EQ(cut.body.size(), 2u * 1024 * 1024);
  auto whole = agent->get(scene->url("LOOPBACK", "/exact"), {}, 1000);
  EXPECT_FALSE(whole.truncated);
  EXPECT_EQ(whole.body, std::string(1000, 'y'));
  auto empty = agent->get(scene->url("LOOPBACK", "/empty"));
  EXPECT_TRUE(empty.ok());
  EXPECT_TRUE(empty.body.empty());
}

TEST_F(HttpAgentTest, SilentServerEndsAfterTheReadTimeout) {
  auto agent = make_agent(loopback_options(5s, 300ms));
  auto start = std::chrono::steady_clock::now();
  auto r = agent->get(scene->url("SILENT", "/liveclientdata/allgamedata"));
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.outcome, HttpOutcome::TransportFailed);
  EXPECT_FALSE(r.certificate_refused);
  EXPECT_GE(took, 280ms);
  EXPECT_LT(took, 2s);
}

TEST_F(HttpAgentTest, PeerThatNeverHandshakesEndsAfterTheConnectTimeout) {
  HttpAgentOptions o = loopback_options(200ms, 1500ms);
  auto agent = make_agent(o);
  auto start = std::chrono::steady_clock::now();
  auto r = agent->get(scene->url("NO_HANDSHAKE", "/"));
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.outcome, HttpOutcome::TransportFailed);
  EXPECT_GE(took, 180ms);
  if (scene->under_wine()) {
    // Wine bounds the handshake by the wait for the answer as it stood when
    // the request was sent, which is the read time-out.
    std::cout << "[   NOTE   ] under Wine the handshake ends after the read time-out\n";
    EXPECT_LT(took, o.read_timeout + 1s);
  } else {
    EXPECT_LT(took, 1s);
  }
}

TEST_F(HttpAgentTest, StalledBodyIsABodyFailureWithTheStatusKept) {
  auto agent = make_agent(loopback_options(5s, 300ms));
  auto r = agent->get(scene->url("LOOPBACK", "/stall"));
  EXPECT_EQ(r.outcome, HttpOutcome::BodyFailed) << r.error;
  EXPECT_EQ(r.status, 200);
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(r.body.empty());
}

TEST_F(HttpAgentTest, ReadTimeoutIsPerReadNotOverall) {
  auto agent = make_agent(loopback_options(5s, 600ms));
  auto start = std::chrono::steady_clock::now();
  auto r = agent->get(scene->url("LOOPBACK", "/trickle"));
  EXPECT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.body, "abababababababab");
  EXPECT_GT(std::chrono::steady_clock::now() - start, 600ms);  // longer than any one read may wait
}

TEST_F(HttpAgentTest, RedirectsAreFollowedOnlyWhenAskedAndNeverFromLoopback) {
  HttpAgentOptions o = trusting_the_test_ca("releases.test", "RELEASES");
  o.follow_redirects = true;
  o.max_redirects = 3;
  auto following = make_agent(o);
  auto r = following->get(scene->url_for_host("RELEASES", "releases.test", "/start"));
  EXPECT_EQ(r.body, "arrived") << r.error;
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(following->get(scene->url_for_host("RELEASES", "releases.test", "/loop")).outcome,
            HttpOutcome::TransportFailed);

  HttpAgentOptions lo = loopback_options();
  lo.follow_redirects = true;
  const int final_before = request_count("LOOPBACK", "/final");
  auto not_followed = make_agent(lo)->get(scene->url("LOOPBACK", "/start"));
  EXPECT_EQ(not_followed.outcome, HttpOutcome::Complete);
  EXPECT_EQ(not_followed.status, 302);
  EXPECT_EQ(request_count("LOOPBACK", "/final"), final_before);
}

TEST_F(HttpAgentTest, LoopbackRequestsBypassTheProxyOthersUseIt) {
  const std::string dead_proxy = "http://127.0.0.1:" + std::to_string(scene->port("REFUSED"));
  HttpAgentOptions lo = loopback_options();
  lo.proxy = dead_proxy;
  EXPECT_TRUE(make_agent(lo)->get(scene->url("LOOPBACK", "/echo")).ok());

  HttpAgentOptions o = trusting_the_test_ca("releases.test", "RELEASES");
  o.proxy = dead_proxy;
  EXPECT_EQ(make_agent(o)->get(scene->url_for_host("RELEASES", "releases.test", "/final")).outcome,
            HttpOutcome::TransportFailed);
  o.proxy.clear();
  EXPECT_TRUE(make_agent(o)->get(scene->url_for_host("RELEASES", "releases.test", "/final")).ok());
}

TEST_F(HttpAgentTest, ServesManyThreadsAtOnce) {
  auto agent = make_agent(loopback_options());
  std::mutex m;
  std::vector<std::string> failures;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) {
        std::string n = std::to_string(t * 100 + i);
        auto r = agent->get(scene->url("LOOPBACK", "/n/" + n));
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

TEST_F(HttpAgentTest, SpeaksPlainHttpToo) {
  auto agent = make_agent(loopback_options(1s, 1s));
  auto r = agent->get(scene->plain_url("/api/action?cmd=show_window"));
  EXPECT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.body, "show_window");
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
