#include "lcu/discovery.h"

#include <gtest/gtest.h>

#include "lcu/locator.h"

using lcu::Credentials;

TEST(Lockfile, ParsesPortAndPasswordOrNothing) {
  struct Case {
    const char* text;
    std::optional<Credentials> want;
  } cases[] = {
      {"LeagueClient:1234:50123:pA55w0rd:https", Credentials{"50123", "pA55w0rd"}},
      {"LeagueClient:1234:50123:pA55w0rd:https\r\n", Credentials{"50123", "pA55w0rd"}},
      {"  LeagueClient:1234:50123:pA55w0rd:https   ", Credentials{"50123", "pA55w0rd"}},
      {"a:b:1:p:e:f:g", Credentials{"1", "p"}},
      {"LeagueClient:1234:50123:pA55w0rd", std::nullopt},  // four fields
      {"LeagueClient:1234::pA55w0rd:https", std::nullopt},
      {"LeagueClient:1234:50123::https", std::nullopt},
      {"LeagueClient:1234:50a23:pA55w0rd:https", std::nullopt},
      {"LeagueClient:1234:+5012:pA55w0rd:https", std::nullopt},
      {"LeagueClient:1234:５０１２:pA55w0rd:https", std::nullopt},  // full-width digits
      {"", std::nullopt},
      {"LeagueClient:1234:50123:p\xff:https", std::nullopt},  // not UTF-8
  };
  for (const auto& c : cases) EXPECT_EQ(lcu::parse_lockfile(c.text), c.want) << c.text;
}

TEST(CommandLine, ExtractArgEndsAtWhiteSpaceOrQuote) {
  struct Case {
    const char* text;
    const char* key;
    std::optional<std::string> want;
  } cases[] = {
      {"x --app-port=50123 --y", "--app-port=", "50123"},
      {"\"--app-port=50123\" \"--x\"", "--app-port=", "50123"},
      {"--app-port=50123'rest", "--app-port=", "50123"},
      {"a --app-port=", "--app-port=", ""},
      {"a --app-port= b", "--app-port=", ""},
      {"--app-port=1\t2", "--app-port=", "1"},
      {"--app-port=12\u30003", "--app-port=", "12"},    // ideographic space
      {"--app-port=12\u00a03", "--app-port=", "12"},    // no-break space
      {"--app-port=12\u200b3", "--app-port=", "12\u200b3"},  // zero width space is no white space
      {"--app-port=1 --app-port=2", "--app-port=", "1"},
      {"nothing here", "--app-port=", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(lcu::extract_arg(c.text, c.key), c.want) << c.text;
}

TEST(CommandLine, NeedsBothKeysWithADigitPort) {
  struct Case {
    const char* text;
    std::optional<Credentials> want;
  } cases[] = {
      {"\"C:/LeagueClientUx.exe\" \"--remoting-auth-token=tok_EN\" \"--app-port=50123\"",
       Credentials{"50123", "tok_EN"}},
      {"LeagueClientUx.exe --app-port=50123", std::nullopt},
      {"LeagueClientUx.exe --app-port=50123 --remoting-auth-token=", std::nullopt},
      {"LeagueClientUx.exe --app-port=5o123 --remoting-auth-token=t", std::nullopt},
      {"LeagueClientUx.exe --app-port= --remoting-auth-token=t", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(lcu::credentials_from_command_line(c.text), c.want) << c.text;
}

TEST(Base64, MatchesRfc4648) {
  struct Case {
    std::string in;
    const char* out;
  } cases[] = {{"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},
               {"foo", "Zm9v"},    {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
               {"foobar", "Zm9vYmFy"}, {std::string("\xff\xfe\x00", 3), "//4A"},
               {"riot:pw", "cmlvdDpwdw=="}};
  for (const auto& c : cases) EXPECT_EQ(lcu::base64_encode(c.in), c.out) << c.in;
  EXPECT_EQ(lcu::authorization_value("pw"), "Basic cmlvdDpwdw==");
}

TEST(ApiPath, RefusesPathsThatCouldLeaveTheApi) {
  struct Case {
    const char* path;
    bool ok;
  } cases[] = {
      {"/lol-champ-select/v1/session", true},
      {"/lol-summoner/v1/alias/lookup?gameName=%E5%8F%AC&tagLine=12", true},
      {"/lol-game-data/assets/v1/champion-icons/12.png", true},
      {"/a..b/c", true},
      {"/", true},
      {"lol-champ-select/v1/session", false},
      {"", false},
      {"https://evil.test/", false},
      {"/lol-game-data/../../etc", false},
      {"/lol-game-data/..", false},
      {"/x/%2e%2E/y", false},
      {"/x/%2e./y", false},
      {"/x y", false},
      {"/x\r\nHost: evil", false},
      {"/x\t", false},
      {"/x\x7f", false},
      // Encoded dots, slashes and backslashes in the path, and backslashes anywhere.
      {"/lol-game-data/..%2f..%2fetc", false},
      {"/lol-game-data/%2e%2e%2fetc", false},
      {"/lol-game-data/%2E%2E%5Cetc", false},
      {"/lol-game-data/assets/x%2Fy.png", false},
      {"/lol-game-data/assets/x%5cy.png", false},
      {"/lol-game-data/assets/%2ehidden", false},
      {"/lol-game-data/..\\..\\etc", false},
      {"/lol-game-data/assets/a\\b.png", false},
      {"/x?name=a\\b", false},
      // Other escapes in the path and every escape in the query stay allowed.
      {"/lol-game-data/assets/a%20b.png", true},
      {"/lol-game-data/assets/%E4%B8%AD.png", true},
      {"/lol-summoner/v1/alias/lookup?gameName=a%2E%2Fb&tagLine=%5C", true},
      {"/x/%2", true},
      {"/x/%", true},
  };
  for (const auto& c : cases) EXPECT_EQ(lcu::is_valid_api_path(c.path), c.ok) << c.path;
}

TEST(LockfileCandidates, OverrideThenInstallFoldersThenFixedPaths) {
  using P = std::filesystem::path;
  auto file_override = lcu::lockfile_candidates(std::string("/games/lol/lockfile"), {}, {});
  EXPECT_EQ(file_override, std::vector<P>{P("/games/lol/lockfile")});
  auto folder_override = lcu::lockfile_candidates(std::string("/games/lol/"), {}, {});
  EXPECT_EQ(folder_override, std::vector<P>{P("/games/lol/lockfile")});
  auto case_differs = lcu::lockfile_candidates(std::string("/games/Lockfile"), {}, {});
  EXPECT_EQ(case_differs, std::vector<P>{P("/games/Lockfile/lockfile")});

  auto all = lcu::lockfile_candidates(std::string("/o"), {"  /lol  ", "", " ", "/other/"}, {"/fixed/lockfile"});
  std::vector<P> want{P("/o/lockfile"),           P("/lol/LeagueClient/lockfile"), P("/lol/lockfile"),
                      P("/other/LeagueClient/lockfile"), P("/other/lockfile"),            P("/fixed/lockfile")};
  EXPECT_EQ(all, want);
  EXPECT_TRUE(lcu::lockfile_candidates(std::nullopt, {}, {}).empty());
}

TEST(WindowsSources, KeepTheirOrderAndTexts) {
  const auto& fixed = lcu::windows_fixed_lockfile_paths();
  ASSERT_EQ(fixed.size(), 14u);
  EXPECT_EQ(fixed.front(), "C:\\WeGameApps\\英雄联盟\\LeagueClient\\lockfile");
  EXPECT_EQ(fixed[4], "C:\\WeGameApps\\英雄联盟（含经典模式）\\LeagueClient\\lockfile");
  EXPECT_EQ(fixed.back(), "D:\\Riot Games\\League of Legends\\lockfile");
  EXPECT_EQ(std::string(lcu::kPowerShellQueryArgs[2]).size(), 150u);
  EXPECT_STREQ(lcu::kInstallPathKeys[0].sub_key, "Software\\Tencent\\LOL");
  EXPECT_TRUE(lcu::kInstallPathKeys[0].current_user);
  EXPECT_FALSE(lcu::kInstallPathKeys[2].current_user);
}
