// The WinHTTP agent against the fake HTTPS servers of the Linux tests, which
// run in a Linux process beside Wine (see fakes_win32.h).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

#include "platform/http_agent.h"
#include "fakes/fakes_win32.h"

using namespace std::chrono_literals;
using platform::HttpAgent;
using platform::HttpAgentOptions;
using platform::HttpOutcome;

namespace {

HttpAgentOptions loopback_options() {
  HttpAgentOptions o;
  o.accept_self_signed_loopback = true;
  o.connect_timeout = 300ms;
  o.read_timeout = 300ms;
  return o;
}

std::shared_ptr<HttpAgent> make_agent(HttpAgentOptions options) {
  auto agent = HttpAgent::create(std::move(options));
  EXPECT_TRUE(agent.ok()) << agent.error();
  return agent.ok() ? *agent : nullptr;
}

class WinHttpAgent : public ::testing::Test {
 protected:
  void SetUp() override {
    fakes_ = win32_fakes::Servers::get();
    if (!fakes_) GTEST_FAIL() << "fake servers missing";
  }
  // Requests the named server has seen so far (asked through the loopback one).
  // Windows cancels a request whose peer the agent refuses before its bytes
  // leave. Wine's WinHTTP sends it all the same (the answer is still refused),
  // so there the count is not checked.
  void expect_nothing_reached(const std::string& server, int before) const {
    if (win32_fakes::running_under_wine()) {
      std::cout << "[   NOTE   ] Wine sends a request before its cancellation takes effect; " << server
                << " not checked\n";
      return;
    }
    EXPECT_EQ(request_count(server), before) << "the request reached a server whose certificate was refused";
  }
  int request_count(const std::string& server) const {
    auto agent = make_agent(loopback_options());
    auto r = agent->get(fakes_->url("LOOPBACK", "/count/" + server));
    EXPECT_TRUE(r.ok()) << r.error;
    return r.ok() ? std::stoi(r.body) : -1;
  }
  const win32_fakes::Servers* fakes_ = nullptr;
};

}  // namespace

TEST_F(WinHttpAgent, SendsHeadersAndBodiesAndReusesTheConnection) {
  HttpAgentOptions o = loopback_options();
  o.user_agent = "VorlinkTest/1";
  auto agent = make_agent(o);
  auto got = agent->get(fakes_->url("LOOPBACK", "/echo?a=1&b=%20"), {{"X-Probe", "value 1"}});
  ASSERT_EQ(got.outcome, HttpOutcome::Complete) << got.error;
  EXPECT_TRUE(got.ok());
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(got.body, "get:/echo?a=1&b=%20");
  EXPECT_EQ(got.header("x-seen"), "value 1");
  EXPECT_EQ(got.header("X-User-Agent"), "VorlinkTest/1");

  auto posted = agent->post(fakes_->url("LOOPBACK", "/echo"), {{"Content-Type", "application/json"}}, R"({"k":1})");
  EXPECT_EQ(posted.body, R"(post:{"k":1}:7)");
  auto empty = agent->post(fakes_->url("LOOPBACK", "/echo"), {}, "");
  EXPECT_TRUE(empty.ok()) << empty.error;
  EXPECT_EQ(empty.body, "post::0");

  // Kept-alive connections: all three came from one client port.
  EXPECT_EQ(got.header("X-Remote-Port"), posted.header("X-Remote-Port"));
  EXPECT_EQ(posted.header("X-Remote-Port"), empty.header("X-Remote-Port"));
}

TEST_F(WinHttpAgent, ErrorStatusesAreAnswersNotTransportFailures) {
  auto agent = make_agent(loopback_options());
  struct Case {
    const char* path;
    int status;
    bool ok;
  } cases[] = {{"/missing", 404, false}, {"/broken", 500, false}, {"/moved", 302, true}};
  for (const auto& c : cases) {
    auto r = agent->get(fakes_->url("LOOPBACK", c.path));
    EXPECT_EQ(r.outcome, HttpOutcome::Complete) << c.path << ": " << r.error;
    EXPECT_EQ(r.status, c.status) << c.path;
    EXPECT_EQ(r.ok(), c.ok) << c.path;
  }
}

TEST_F(WinHttpAgent, RefusedConnectionIsATransportFailure) {
  auto agent = make_agent(loopback_options());
  auto r = agent->get(fakes_->url("REFUSED", "/"));
  EXPECT_EQ(r.outcome, HttpOutcome::TransportFailed);
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(r.error.empty());
}

TEST_F(WinHttpAgent, SelfSignedCertificateIsTakenOnlyFromLoopbackAgentsOn127001) {
  EXPECT_TRUE(make_agent(loopback_options())->get(fakes_->url("LOOPBACK", "/echo")).ok());

  HttpAgentOptions strict = loopback_options();
  strict.accept_self_signed_loopback = false;
  auto refused = make_agent(strict)->get(fakes_->url("LOOPBACK", "/echo"));
  EXPECT_EQ(refused.outcome, HttpOutcome::TransportFailed);
  EXPECT_FALSE(refused.error.empty());
}

TEST_F(WinHttpAgent, NonLoopbackHostWithSelfSignedCertificateIsRefusedEvenWhenPinnedToLoopback) {
  HttpAgentOptions o = loopback_options();
  o.pins.push_back({"client.example.test", fakes_->port("FOREIGN"), "127.0.0.1"});
  const int before = request_count("FOREIGN");
  auto r = make_agent(o)->get(fakes_->url_for_host("FOREIGN", "client.example.test", "/echo"));
  EXPECT_EQ(r.outcome, HttpOutcome::TransportFailed);
  expect_nothing_reached("FOREIGN", before);
}

TEST_F(WinHttpAgent, ChecksChainAndHostNameAgainstTheExtraCa) {
  HttpAgentOptions o;
  o.connect_timeout = 500ms;
  o.read_timeout = 500ms;
  o.extra_ca_file = fakes_->ca_file();
  o.pins = {{"hn10.gateway.test", fakes_->port("GATEWAY"), "127.0.0.1"},
            {"hn10.gateway.test", fakes_->port("WRONG_NAME"), "127.0.0.1"}};
  auto trusting = make_agent(o);
  ASSERT_TRUE(trusting);
  auto r = trusting->get(fakes_->url_for_host("GATEWAY", "hn10.gateway.test", "/echo"));
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.body, "get:/echo");
  EXPECT_EQ(r.header("X-Host"), "hn10.gateway.test:" + std::to_string(fakes_->port("GATEWAY")));

  const int wrong_before = request_count("WRONG_NAME");
  EXPECT_EQ(trusting->get(fakes_->url_for_host("WRONG_NAME", "hn10.gateway.test", "/echo")).outcome,
            HttpOutcome::TransportFailed);
  expect_nothing_reached("WRONG_NAME", wrong_before);

  o.extra_ca_file.clear();
  auto system_only = make_agent(o);
  EXPECT_EQ(system_only->get(fakes_->url_for_host("GATEWAY", "hn10.gateway.test", "/echo")).outcome,
            HttpOutcome::TransportFailed);
}

TEST_F(WinHttpAgent, UnreadableExtraCaFileFailsCreation) {
  HttpAgentOptions o;
  o.extra_ca_file = "C:\\nonexistent\\证书\\ca.pem";
  auto agent = HttpAgent::create(o);
  ASSERT_FALSE(agent.ok());
  EXPECT_NE(agent.error().find(o.extra_ca_file), std::string::npos);
}

TEST_F(WinHttpAgent, BodyIsCutAtTheLimitWithoutError) {
  auto agent = make_agent(loopback_options());
  auto cut = agent->get(fakes_->url("LOOPBACK", "/big"), {}, 2 * 1024 * 1024);
  ASSERT_EQ(cut.outcome, HttpOutcome::Complete) << cut.error;
  EXPECT_TRUE(cut.truncated);
  EXPECT_EQ(cut.body.size(), 2u * 1024 * 1024);
  auto whole = agent->get(fakes_->url("LOOPBACK", "/exact"), {}, 1000);
  EXPECT_FALSE(whole.truncated);
  EXPECT_EQ(whole.body, std::string(1000, 'y'));
  auto empty = agent->get(fakes_->url("LOOPBACK", "/empty"));
  EXPECT_TRUE(empty.ok());
  EXPECT_TRUE(empty.body.empty());
}

TEST_F(WinHttpAgent, SilentServerEndsAfterTheReadTimeout) {
  auto agent = make_agent(loopback_options());
  auto start = std::chrono::steady_clock::now();
  auto r = agent->get(fakes_->url("SILENT", "/liveclientdata/allgamedata"));
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.outcome, HttpOutcome::TransportFailed);
  EXPECT_GE(took, 280ms);
  EXPECT_LT(took, 2s);
}

TEST_F(WinHttpAgent, PeerThatNeverHandshakesEndsAfterTheConnectTimeout) {
  HttpAgentOptions o = loopback_options();
  o.connect_timeout = 200ms;
  o.read_timeout = 1500ms;
  auto agent = make_agent(o);
  auto start = std::chrono::steady_clock::now();
  auto r = agent->get(fakes_->url("NO_HANDSHAKE", "/"));
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.outcome, HttpOutcome::TransportFailed);
  EXPECT_GE(took, 180ms);
  if (win32_fakes::running_under_wine()) {
    // Wine bounds the handshake by the wait for the answer as it stood when
    // the request was sent, which is the read time-out.
    std::cout << "[   NOTE   ] under Wine the handshake ends after the read time-out\n";
    EXPECT_LT(took, o.read_timeout + 1s);
  } else {
    EXPECT_LT(took, 1s);
  }
}

TEST_F(WinHttpAgent, StalledBodyIsABodyFailureWithTheStatusKept) {
  auto agent = make_agent(loopback_options());
  auto r = agent->get(fakes_->url("LOOPBACK", "/stall"));
  EXPECT_EQ(r.outcome, HttpOutcome::BodyFailed) << r.error;
  EXPECT_EQ(r.status, 200);
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(r.body.empty());
}

TEST_F(WinHttpAgent, RedirectsAreFollowedOnlyWhenAskedAndNeverFromLoopback) {
  HttpAgentOptions o;
  o.extra_ca_file = fakes_->ca_file();
  o.pins = {{"releases.test", fakes_->port("RELEASES"), "127.0.0.1"}};
  o.follow_redirects = true;
  o.max_redirects = 3;
  auto following = make_agent(o);
  auto r = following->get(fakes_->url_for_host("RELEASES", "releases.test", "/start"));
  EXPECT_EQ(r.body, "arrived") << r.error;
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(following->get(fakes_->url_for_host("RELEASES", "releases.test", "/loop")).outcome,
            HttpOutcome::TransportFailed);

  HttpAgentOptions lo = loopback_options();
  lo.follow_redirects = true;
  auto not_followed = make_agent(lo)->get(fakes_->url("LOOPBACK", "/start"));
  EXPECT_EQ(not_followed.status, 302);
  EXPECT_EQ(not_followed.outcome, HttpOutcome::Complete);
}

TEST_F(WinHttpAgent, LoopbackRequestsBypassTheProxyOthersUseIt) {
  const std::string dead_proxy = "http://127.0.0.1:" + std::to_string(fakes_->port("REFUSED"));
  HttpAgentOptions lo = loopback_options();
  lo.proxy = dead_proxy;
  EXPECT_TRUE(make_agent(lo)->get(fakes_->url("LOOPBACK", "/echo")).ok());

  HttpAgentOptions o;
  o.extra_ca_file = fakes_->ca_file();
  o.pins = {{"releases.test", fakes_->port("RELEASES"), "127.0.0.1"}};
  o.proxy = dead_proxy;
  EXPECT_EQ(make_agent(o)->get(fakes_->url_for_host("RELEASES", "releases.test", "/final")).outcome,
            HttpOutcome::TransportFailed);
  o.proxy.clear();
  EXPECT_TRUE(make_agent(o)->get(fakes_->url_for_host("RELEASES", "releases.test", "/final")).ok());
}

TEST_F(WinHttpAgent, ServesManyThreadsAtOnce) {
  auto agent = make_agent(loopback_options());
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) {
        std::string n = std::to_string(t * 100 + i);
        auto r = agent->get(fakes_->url("LOOPBACK", "/n/" + n));
        if (r.ok() && r.body == n) ++good;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(good.load(), 80);
}
