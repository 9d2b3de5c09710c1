// The proxy rules on the raw facts of the user's settings.

#include <gtest/gtest.h>

#include <map>

#include "updater/updater.h"

TEST(InternetSettingsProxy, FollowsTheProxyServerValue) {
  struct Case {
    std::optional<uint32_t> enable;
    std::optional<std::string> server;
    std::string expected;
  } cases[] = {
      {1, "proxy:3128", "http://proxy:3128"},
      {1, "http=p1:80;https=p2:443", "http://p1:80"},
      {1, "https=p2:443;http=p1:80", "http://p2:443"},
      {1, "socks=s:1080", ""},
      {1, "http=;https=p2:443", ""},
      {1, "http://p3:8080/", "http://p3:8080"},
      {1, "https://p4:8443//", "https://p4:8443"},
      {1, "  \tproxy:3128 \r\n", "http://proxy:3128"},
      {1, "ftp=f:21; HTTPS = p5:1 ;http=p1:80", "http://p5:1"},
      {1, "junk;socks=s:1;Http=p6:3", "http://p6:3"},
      {1, "user:secret@proxy:8080", "http://user:secret@proxy:8080"},
      {1, "HTTP://Proxy:8080", "HTTP://Proxy:8080"},
      {1, "[::1]:3128", "http://[::1]:3128"},
      {1, "proxy", "http://proxy"},
      {1, "   ", ""},
      {1, "proxy:99999", ""},
      {1, "proxy host:80", ""},
      {1, "http://", ""},
      {1, "proxy:80/path", ""},
      {0, "proxy:3128", ""},
      {std::nullopt, "proxy:3128", ""},
      {1, std::nullopt, ""},
      {7, "proxy:3128", "http://proxy:3128"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(updater::proxy_from_internet_settings(c.enable, c.server), c.expected)
        << (c.server ? *c.server : "(none)") << " enable " << (c.enable ? std::to_string(*c.enable) : "(none)");
  }
}

TEST(EnvironmentProxy, TakesTheFirstSetVariableAndTheBypassList) {
  using Env = std::map<std::string, std::string>;
  struct Case {
    Env env;
    std::string proxy;
    std::vector<std::string> bypass;
  } cases[] = {
      {{}, "", {}},
      {{{"https_proxy", "p1:1"}, {"HTTPS_PROXY", "p2:2"}, {"http_proxy", "p3:3"}}, "http://p1:1", {}},
      {{{"HTTPS_PROXY", "https://p2:2/"}, {"http_proxy", "p3:3"}}, "https://p2:2", {}},
      {{{"http_proxy", "p3:3"}}, "http://p3:3", {}},
      {{{"https_proxy", ""}, {"http_proxy", "p3:3"}}, "http://p3:3", {}},
      {{{"https_proxy", "bad host"}, {"http_proxy", "p3:3"}}, "", {}},
      {{{"HTTP_PROXY", "p9:9"}}, "", {}},
      {{{"http_proxy", "p3:3"}, {"no_proxy", " Example.com, .corp.test ,,localhost "}},
       "http://p3:3",
       {"example.com", ".corp.test", "localhost"}},
      {{{"http_proxy", "p3:3"}, {"NO_PROXY", "*"}}, "http://p3:3", {"*"}},
  };
  for (const auto& c : cases) {
    auto got = updater::proxy_from_environment([&](const char* name) -> std::optional<std::string> {
      auto found = c.env.find(name);
      if (found == c.env.end()) return std::nullopt;
      return found->second;
    });
    EXPECT_EQ(got.proxy, c.proxy);
    EXPECT_EQ(got.bypass, c.bypass);
  }
}

TEST(BypassesProxy, MatchesHostsAndTheirSubdomains) {
  const std::vector<std::string> list = {"example.com", ".corp.test", "10.0.0.1", "mirror.test:443"};
  struct Case {
    const char* host;
    bool direct;
  } cases[] = {
      {"example.com", true},   {"api.example.com", true}, {"EXAMPLE.COM", true},  {"badexample.com", false},
      {"corp.test", true},     {"a.corp.test", true},     {"10.0.0.1", true},     {"10.0.0.10", false},
      {"mirror.test", true},   {"github.com", false},     {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(updater::bypasses_proxy(list, c.host), c.direct) << c.host;
  EXPECT_TRUE(updater::bypasses_proxy({"*"}, "anything.test"));
  EXPECT_FALSE(updater::bypasses_proxy({}, "anything.test"));
}

TEST(BuildHttpAgent, CarriesTheNormalisedProxyOrNone) {
  struct Case {
    std::string proxy;
    std::string expected;
  } cases[] = {{"", ""}, {"proxy:3128", "http://proxy:3128"}, {"http://p:1//", "http://p:1"}, {"bad host", ""}};
  for (const auto& c : cases) {
    auto client = updater::build_http_agent(base::Millis{8000}, {}, updater::UserProxy{c.proxy, {}});
    ASSERT_TRUE(client.ok()) << client.error();
    EXPECT_EQ(client->proxy(), c.expected) << c.proxy;
  }
}
