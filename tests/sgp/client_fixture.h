#pragma once
// A fetcher wired to a fake client API (answers set per target) and a fake
// gateway, for the tests of the search and the post-game detail.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "fakes/client_replies.h"
#include "fakes/fake_client_api.h"
#include "fakes/fake_gateway.h"
#include "lcu/lcu.h"
#include "matcher/database.h"
#include "sgp/fetcher.h"
#include "support/files.h"

namespace sgp::testing {

inline constexpr const char* kGatewayHost = "hn10.gateway.test";
inline constexpr const char* kGatewayToken = "tok-7c1e.d";

// A captured reply from tests/data/real/2026-05-16-hn10/.
inline std::string read_real(const std::string& relative) {
  return test_support::real_fixture("2026-05-16-hn10/" + relative);
}

class ClientFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    lcu::LcuOptions lo;
    lo.lockfile_override = client.lockfile_dir().string();
    lo.read_timeout = base::Millis(3000);
    fakes::wait_until_serving(client.server());
    lcu = lcu::LcuClient::create(lo).value();
    SgpFetcherOptions o;
    o.gateway_hosts = GatewayHosts{".gateway.test", ".gateway2.test", static_cast<uint16_t>(gateway.port())};
    o.extra_ca_file = ca.cert_file();
    o.gateway_pins = {{kGatewayHost, gateway.port(), "127.0.0.1"}};
    o.read_timeout = base::Millis(3000);
    o.profile_path = dir.path() / "mmr_profile.json";
    o.clock = &clock;
    o.sleeper = &clock;
    fetcher = SgpFetcher::create(o);
  }

  // The client answers that let the fetcher reach the fake gateway.
  void serve_gateway_credentials() {
    replies.set("/lol-league-session/v1/league-session-token", std::string("\"") + kGatewayToken + "\"");
    replies.set("/lol-rso-auth/v1/authorization", R"({"currentPlatformId":"HN10"})");
    gateway.require_bearer(kGatewayToken);
  }

  std::size_t client_requests(std::string_view path) { return client.server().request_count(path); }
  // Targets (path and query) of the requests whose path begins with `prefix`, in order.
  std::vector<std::string> client_targets_under(std::string_view prefix) {
    std::vector<std::string> out;
    for (const auto& r : client.server().requests())
      if (r.path.starts_with(prefix)) out.push_back(r.target);
    return out;
  }

  fakes::TempDir dir;
  fakes::TestCa ca;
  fakes::FakeGateway gateway{ca, kGatewayHost};
  fakes::FakeClientApi client;
  fakes::ClientReplies replies{client.server()};
  base::ManualClock clock;
  matcher::AugmentDatabase db;
  // Agents go before the servers they talked to.
  std::shared_ptr<lcu::LcuClient> lcu;
  std::shared_ptr<SgpFetcher> fetcher;
};

}  // namespace sgp::testing
