// On Linux the user's proxy settings are the conventional variables.

#include <gtest/gtest.h>

#include <cstdlib>

#include "updater/updater.h"

namespace {

class ProxyVariables : public ::testing::Test {
 protected:
  static constexpr const char* kNames[] = {"https_proxy", "HTTPS_PROXY", "http_proxy", "no_proxy", "NO_PROXY"};
  void SetUp() override {
    for (const char* name : kNames) {
      if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
      unsetenv(name);
    }
  }
  void TearDown() override {
    for (const char* name : kNames) unsetenv(name);
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
  }
  std::vector<std::pair<std::string, std::string>> saved_;
};

}  // namespace

TEST_F(ProxyVariables, AreReadFromTheEnvironment) {
  EXPECT_EQ(updater::user_proxy().proxy, "");
  setenv("http_proxy", "plain:3128", 1);
  EXPECT_EQ(updater::user_proxy().proxy, "http://plain:3128");
  setenv("HTTPS_PROXY", "secure:443/", 1);
  setenv("no_proxy", "localhost,.lan", 1);
  auto got = updater::user_proxy();
  EXPECT_EQ(got.proxy, "http://secure:443");
  EXPECT_EQ(got.bypass, (std::vector<std::string>{"localhost", ".lan"}));
  auto client = updater::build_http_agent(base::Millis{8000});
  ASSERT_TRUE(client.ok()) << client.error();
  EXPECT_EQ(client->proxy(), "http://secure:443");
}
