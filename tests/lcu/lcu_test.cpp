#include "lcu/lcu.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <condition_variable>
#include <thread>

#include "fakes/fake_client_api.h"

extern char** environ;

using namespace std::chrono_literals;
using lcu::Credentials;

namespace {

class FakeLocator final : public lcu::ClientLocator {
 public:
  std::vector<std::string> install_folders() const override {
    ++discoveries;
    return folders;
  }
  std::vector<std::string> fixed_lockfile_paths() const override { return {}; }
  std::optional<std::string> client_command_line() const override {
    ++process_queries;
    if (on_query) on_query();
    return command_line;
  }

  std::vector<std::string> folders;
  std::optional<std::string> command_line;
  std::function<void()> on_query;
  mutable std::atomic<int> discoveries{0};
  mutable std::atomic<int> process_queries{0};
};

// A fake client, a client API client reading its lockfile, and a hand-moved clock.
struct Rig {
  fakes::FakeClientApi api;
  std::shared_ptr<FakeLocator> locator = std::make_shared<FakeLocator>();
  base::ManualClock clock;
  std::shared_ptr<lcu::LcuClient> client;

  // Generous limits unless a test is about them, so a loaded machine does not fail it.
  explicit Rig(std::optional<std::string> lockfile_override = std::nullopt, base::Millis read_timeout = 5s) {
    lcu::LcuOptions o;
    o.lockfile_override = lockfile_override ? lockfile_override : api.lockfile_dir().string();
    o.locator = locator;
    o.clock = &clock;
    o.connect_timeout = 5s;
    o.read_timeout = read_timeout;
    auto made = lcu::LcuClient::create(o);
    EXPECT_TRUE(made.ok());
    client = *made;
  }
  ~Rig() { client.reset(); }

  void serve_session(int status, const std::string& body) {
    api.server().serve("/lol-champ-select/v1/session", status, body);
  }
  // True when asking for credentials now needs a discovery (the cache was emptied).
  bool cache_was_emptied() {
    clock.advance(lcu::kDiscoveryInterval);
    int before = locator->discoveries;
    (void)client->get_credentials();
    return locator->discoveries != before;
  }
};

const char* kSession = R"({"localPlayerCellId":1,"myTeam":[{"cellId":1,"championId":5}],"benchChampions":[{"championId":12},45]})";

}  // namespace

TEST(LcuClient, DefaultTimeoutsAreTheClientApis) {
  lcu::LcuOptions o;
  EXPECT_EQ(o.connect_timeout, 300ms);
  EXPECT_EQ(o.read_timeout, 500ms);
}

TEST(LcuClient, DiscoversTheLockfileAndAuthenticatesAsRiot) {
  Rig rig;
  rig.api.server().serve("/lol-gameflow/v1/session", 200, R"({"phase":"ChampSelect"})");
  auto value = rig.client->get_json_value("/lol-gameflow/v1/session");
  ASSERT_TRUE(value);
  EXPECT_EQ((*value)["phase"], "ChampSelect");
  auto requests = rig.api.server().requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].headers.find("Authorization")->second, fakes::basic_auth_value("riot", rig.api.password()));
  EXPECT_EQ(rig.client->get_credentials(), (Credentials{rig.api.port_text(), rig.api.password()}));
  EXPECT_EQ(rig.client->detected_lockfile_path(), "LCU已连接 (端口 " + rig.api.port_text() + ")");
  EXPECT_EQ(rig.locator->discoveries, 1);
  EXPECT_EQ(rig.locator->process_queries, 0);
}

TEST(LcuClient, OverrideMayNameTheLockfileItself) {
  fakes::FakeClientApi api;
  Rig rig(api.lockfile_path().string());
  EXPECT_EQ(rig.client->get_credentials(), (Credentials{api.port_text(), api.password()}));
  EXPECT_EQ(rig.client->find_lockfile(), api.lockfile_path());
}

TEST(LcuClient, MissingOverrideFallsThroughToInstallFolders) {
  fakes::FakeClientApi api;
  fakes::TempDir install;
  install.write("LeagueClient/lockfile", "LeagueClient:1:" + api.port_text() + ":" + api.password() + ":https");
  Rig rig(std::string("/nonexistent/override"));
  rig.locator->folders = {"  " + install.path().string() + "/ "};
  EXPECT_EQ(rig.client->find_lockfile(), install.path() / "LeagueClient" / "lockfile");
  EXPECT_EQ(rig.client->get_credentials(), (Credentials{api.port_text(), api.password()}));
}

TEST(LcuClient, UnusableLockfileFallsBackToTheClientProcess) {
  struct Case {
    const char* name;
    std::string lockfile;
  } cases[] = {{"four fields", "LeagueClient:1:2999:pw"},
               {"empty password", "LeagueClient:1:2999::https"},
               {"port not digits", "LeagueClient:1:29x9:pw:https"},
               {"no lockfile", ""}};
  for (const auto& c : cases) {
    Rig rig;
    rig.api.write_lockfile(c.lockfile);
    rig.locator->command_line = "LeagueClientUx.exe \"--app-port=" + rig.api.port_text() +
                                "\" \"--remoting-auth-token=" + rig.api.password() + "\"";
    EXPECT_EQ(rig.client->get_credentials(), (Credentials{rig.api.port_text(), rig.api.password()})) << c.name;
    EXPECT_EQ(rig.locator->process_queries, 1) << c.name;
  }
}

TEST(LcuClient, StatusTextNamesAFoundButUnusableLockfile) {
  Rig rig;
  rig.api.write_lockfile("garbage");
  EXPECT_EQ(rig.client->detected_lockfile_path(),
            rig.api.lockfile_path().string() + " (国服需管理员运行以读取选人)");
  rig.api.write_lockfile("");
  EXPECT_EQ(rig.client->detected_lockfile_path(), std::nullopt);
}

TEST(LcuClient, DiscoveryRunsAtMostOnceEveryTenSeconds) {
  Rig rig;
  const std::string good = "LeagueClient:1:" + rig.api.port_text() + ":" + rig.api.password() + ":https";
  rig.api.write_lockfile("");
  EXPECT_FALSE(rig.client->get_credentials());
  EXPECT_EQ(rig.locator->discoveries, 1);
  EXPECT_EQ(rig.locator->process_queries, 1);

  rig.api.write_lockfile(good);
  rig.clock.advance(3s);
  EXPECT_FALSE(rig.client->get_credentials());
  rig.clock.advance(6999ms);  // 9.999 s after the attempt
  EXPECT_FALSE(rig.client->get_credentials());
  EXPECT_FALSE(rig.client->get_json_value("/lol-gameflow/v1/session"));
  EXPECT_EQ(rig.locator->discoveries, 1);
  EXPECT_EQ(rig.api.server().request_count(), 0u);

  rig.clock.advance(1ms);  // exactly 10 s
  EXPECT_TRUE(rig.client->get_credentials());
  EXPECT_EQ(rig.locator->discoveries, 2);
  EXPECT_TRUE(rig.client->get_credentials());
  EXPECT_EQ(rig.locator->discoveries, 2);
}

TEST(LcuClient, TwoThreadsFindingNoCredentialsDiscoverOnce) {
  Rig rig;
  rig.api.write_lockfile("");
  std::mutex m;
  std::condition_variable cv;
  bool entered = false, release = false;
  rig.locator->command_line = "--app-port=" + rig.api.port_text() + " --remoting-auth-token=" + rig.api.password();
  rig.locator->on_query = [&] {
    std::unique_lock lock(m);
    entered = true;
    cv.notify_all();
    cv.wait(lock, [&] { return release; });
  };
  std::optional<Credentials> first;
  std::thread discovering([&] { first = rig.client->get_credentials(); });
  {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return entered; });
  }
  EXPECT_FALSE(rig.client->get_credentials());  // throttled, not a second discovery
  {
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  discovering.join();
  EXPECT_TRUE(first);
  EXPECT_EQ(rig.locator->process_queries, 1);
  EXPECT_EQ(rig.client->get_credentials(), first);
}

TEST(LcuClient, ChampSelectPollReadsTheSession) {
  Rig rig;
  rig.serve_session(200, kSession);
  EXPECT_EQ(rig.client->poll_champ_select(), (lcu::ChampSelectResult{{12, 45}, 5}));
}

TEST(LcuClient, PollFailuresKeepOrEmptyTheCache) {
  struct Case {
    const char* name;
    int status;  // 0: nothing listens
    std::string body;
    bool emptied;
  } cases[] = {{"404 keeps", 404, R"({"message":"No active delegate"})", false},
               {"500 empties", 500, "", true},
               {"401 empties", 401, "", true},
               {"refused empties", 0, "", true},
               {"unreadable body keeps", 200, R"({"myTeam":null})", false},
               {"not JSON keeps", 200, "<html>", false}};
  for (const auto& c : cases) {
    Rig rig;
    if (c.status == 0) {
      rig.api.write_lockfile("LeagueClient:1:" + std::to_string(fakes::refused_port()) + ":pw:https");
    } else {
      rig.serve_session(c.status, c.body);
    }
    EXPECT_FALSE(rig.client->poll_champ_select()) << c.name;
    EXPECT_EQ(rig.cache_was_emptied(), c.emptied) << c.name;
  }
}

TEST(LcuClient, OtherRequestsEmptyTheCacheOnlyWhenTheClientIsGoneOrRefusesThePassword) {
  struct Case {
    const char* name;
    int status;  // 0: nothing listens
    bool emptied;
  } cases[] = {{"404", 404, false}, {"500", 500, false}, {"refused", 0, true}, {"wrong password", 401, true}};
  for (const auto& c : cases) {
    for (int op = 0; op < 3; ++op) {
      Rig rig;
      if (c.status == 0) {
        rig.api.write_lockfile("LeagueClient:1:" + std::to_string(fakes::refused_port()) + ":pw:https");
      } else if (c.status == 401) {
        rig.api.write_lockfile("LeagueClient:1:" + rig.api.port_text() + ":old-password:https");
      } else {
        rig.api.server().serve("/x", c.status, "{}");
        rig.api.server().on_post("/lol-champ-select/v1/session/bench/swap/7",
                                 [&c](const httplib::Request&, httplib::Response& res) { res.status = c.status; });
      }
      bool answered = op == 0 ? rig.client->get_json_value("/x").has_value()
                      : op == 1 ? rig.client->get_bytes("/x").has_value()
                                : rig.client->swap_bench_champion(7);
      EXPECT_FALSE(answered) << c.name << " op " << op;
      EXPECT_EQ(rig.cache_was_emptied(), c.emptied) << c.name << " op " << op;
    }
  }
}

TEST(LcuClient, RestartedClientIsFoundAgainAfterAFailedRequest) {
  Rig rig;
  rig.api.server().serve("/lol-gameflow/v1/phase", 200, R"("Lobby")");
  // The first client's lockfile names a port where nothing listens any more.
  rig.api.write_lockfile("LeagueClient:1:" + std::to_string(fakes::refused_port()) + ":gone:https");
  EXPECT_FALSE(rig.client->get_json_value("/lol-gameflow/v1/phase"));
  rig.api.write_lockfile("LeagueClient:1:" + rig.api.port_text() + ":" + rig.api.password() + ":https");
  EXPECT_FALSE(rig.client->get_json_value("/lol-gameflow/v1/phase"));  // throttled
  rig.clock.advance(10s);
  EXPECT_EQ(rig.client->get_json_value("/lol-gameflow/v1/phase"), nlohmann::json("Lobby"));
}

TEST(LcuClient, BenchSwapPostsAnEmptyBody) {
  Rig rig;
  rig.api.server().on_post("/lol-champ-select/v1/session/bench/swap/(\\d+)",
                           [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
  EXPECT_TRUE(rig.client->swap_bench_champion(45));
  auto requests = rig.api.server().requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/lol-champ-select/v1/session/bench/swap/45");
  EXPECT_EQ(requests[0].body, "");
  EXPECT_EQ(requests[0].headers.find("Content-Length")->second, "0");

  EXPECT_FALSE(rig.client->swap_bench_champion(0));
  EXPECT_FALSE(rig.client->swap_bench_champion(-3));
  EXPECT_EQ(rig.api.server().request_count(), 1u);
}

TEST(LcuClient, ByteGetCutsAtTwoMebibytes) {
  Rig rig;
  std::string big(3 * 1024 * 1024, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  rig.api.server().serve("/lol-game-data/assets/big.png", 200, big, "image/png");
  rig.api.server().serve("/lol-game-data/assets/empty.png", 200, "", "image/png");
  rig.api.server().serve("/lol-game-data/assets/missing.png", 404, "");
  auto cut = rig.client->get_bytes("/lol-game-data/assets/big.png");
  ASSERT_TRUE(cut);
  EXPECT_EQ(*cut, big.substr(0, 2'097'152));
  EXPECT_EQ(rig.client->get_bytes("/lol-game-data/assets/empty.png"), std::string());
  EXPECT_FALSE(rig.client->get_bytes("/lol-game-data/assets/missing.png"));
}

TEST(LcuClient, JsonGetNeedsOneJsonValue) {
  Rig rig;
  rig.api.server().serve("/empty", 200, "");
  rig.api.server().serve("/trailing", 200, "{} x");
  rig.api.server().serve("/number", 200, " 42 \n");
  EXPECT_FALSE(rig.client->get_json_value("/empty"));
  EXPECT_FALSE(rig.client->get_json_value("/trailing"));
  EXPECT_EQ(rig.client->get_json_value("/number"), nlohmann::json(42));
}

TEST(LcuClient, HostileJsonRepliesGiveNothingAndTheNextSaneOneIsRead) {
  Rig rig;
  const std::string record = R"({"gameId":7301234567,"queueId":2400},)";
  std::string over_limit = R"({"games":[)";
  while (over_limit.size() < lcu::kMaxJsonBody) over_limit += record;
  over_limit += R"({"gameId":0}]})";
  std::string under_limit = over_limit.substr(over_limit.size() - lcu::kMaxJsonBody / 2);
  under_limit.replace(0, under_limit.find('{'), R"({"games":[)");
  rig.api.server().serve("/over-limit", 200, over_limit);
  rig.api.server().serve("/under-limit", 200, under_limit);
  rig.api.server().serve("/deep", 200, std::string(100'000, '[') + std::string(100'000, ']'));
  rig.api.server().serve("/torn", 200, under_limit.substr(0, under_limit.size() - 3));
  rig.api.server().serve("/lol-gameflow/v1/phase", 200, R"("Lobby")");
  for (const char* path : {"/over-limit", "/deep", "/torn"}) {
    EXPECT_FALSE(rig.client->get_json_value(path)) << path;
    EXPECT_EQ(rig.client->get_json_value("/lol-gameflow/v1/phase"), nlohmann::json("Lobby")) << "after " << path;
  }
  auto long_history = rig.client->get_json_value("/under-limit");
  ASSERT_TRUE(long_history);
  EXPECT_GT((*long_history)["games"].size(), 10'000u);
}

TEST(LcuClient, BadPathsSendNoRequest) {
  Rig rig;
  for (const char* path : {"lol-gameflow/v1/session", "/../x", "/a b", "/x\r\nX: y", ""}) {
    EXPECT_FALSE(rig.client->get_json_value(path)) << path;
    EXPECT_FALSE(rig.client->get_bytes(path)) << path;
  }
  EXPECT_EQ(rig.api.server().request_count(), 0u);
}

TEST(LcuClient, PickableChampionsOverTheWire) {
  Rig rig;
  rig.api.server().serve("/lol-champ-select/v1/pickable-champion-ids", 200, R"([1,"2",3.5,-4,5])");
  EXPECT_EQ(rig.client->get_pickable_champion_ids(), (std::vector<int32_t>{1, 5}));
}

TEST(LcuClient, SilentClientTimesOut) {
  Rig rig(std::nullopt, 200ms);
  rig.api.server().set_silent(true);
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(rig.client->poll_champ_select());
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, 180ms);
  EXPECT_LT(took, 2s);
  rig.api.server().stop();
}

TEST(LcuClient, PlatformLocatorFindsARunningClientProcess) {
  fakes::TempDir dir;
  std::string program = "C:\\Riot Games\\League of Legends\\LeagueClientUx.exe";
  std::vector<std::string> args{program, "-c", "sleep 20; exit 0", "sh", "--app-port=54321",
                                "--remoting-auth-token=tok-" + std::to_string(getpid())};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // A group of its own, so that the shell's sleeping child goes with it.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, &attr, argv.data(), environ), 0);
  posix_spawnattr_destroy(&attr);
  std::optional<Credentials> found;
  for (int i = 0; i < 100 && !found; ++i) {
    if (auto line = lcu::platform_locator()->client_command_line()) found = lcu::credentials_from_command_line(*line);
    if (!found) std::this_thread::sleep_for(10ms);
  }
  kill(-pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  // Another run of this test may own the lowest-numbered fake client; its
  // command line has the same shape.
  ASSERT_TRUE(found);
  EXPECT_EQ(found->port, "54321");
  EXPECT_EQ(found->password.rfind("tok-", 0), 0u);
}
