// The release check against the fake release source (see release_fake.h).

#include <gtest/gtest.h>

#include "base/clock.h"
#include "updater/release_fake.h"
#include "updater/updater.h"

using updater::SemVer;
using updater::UpdateCheckResult;
using updater_test::Answer;
using updater_test::ReleaseFake;

namespace {

const std::string kNoServer = "无法连接更新服务器，请检查网络或前往官网手动下载";

const char* kSitePath = "site/latest_release.json";
const char* kPagePath = "page/latest_release.json";
const char* kMirrorPath = "mirror/https://raw.test/owner/app/main/latest_release.json";
const char* kApiPath = "api/repos/owner/app/releases/latest";

Answer document(const std::string& body) { return Answer{200, body}; }

}  // namespace

namespace updater {
void PrintTo(const UpdateCheckResult& r, std::ostream* out) {
  *out << "{" << r.current_version << ", " << r.latest_version << ", notes \"" << r.release_notes << "\", download \""
       << r.download_url << "\", page \"" << r.release_page_url << "\", " << (r.has_update ? "update" : "no update")
       << "}";
}
}  // namespace updater

TEST(ParseSemver, ReadsMajorMinorPatchLikeTheReleaseTags) {
  struct Case {
    const char* text;
    SemVer expected;
  } cases[] = {
      {"1.0.1", {1, 0, 1}},       {"v1.0.1", {1, 0, 1}},          {"V1.0.2", {1, 0, 2}},
      {"1.1", {1, 1, 0}},         {"1.0.1.9", {1, 0, 1}},         {"1.0.10", {1, 0, 10}},
      {"2.0.0-beta.1", {2, 0, 0}}, {"vv3", {3, 0, 0}},            {"", {0, 0, 0}},
      {"  v4.5.6 \n", {4, 5, 6}}, {"x.2.3", {0, 2, 3}},           {"1..3", {1, 0, 3}},
      {"4294967295.4294967296.7", {4294967295u, 0, 7}},           {"1.2rc3.4", {1, 2, 4}},
      {"vV1", {1, 0, 0}},         {"\xe3\x80\x80" "1.2.3", {1, 2, 3}},  // ideographic space is trimmed
  };
  for (const auto& c : cases) EXPECT_EQ(updater::parse_semver(c.text), c.expected) << c.text;

  EXPECT_GT(updater::parse_semver("1.1"), updater::parse_semver("1.0.1"));
  EXPECT_GT(updater::parse_semver("1.0.10"), updater::parse_semver("1.0.9"));
  EXPECT_FALSE(updater::parse_semver("1.0.1.9") > updater::parse_semver("1.0.1"));
  EXPECT_GT(updater::parse_semver("2.0.0"), updater::parse_semver("1.99.99"));
}

TEST(ReleaseDocument, VersionNotesPageAndInstallerFollowTheDocument) {
  updater::ReleaseSources s;
  s.code_host_base = "https://code.test";
  s.release_repository = "owner/app";
  const std::string latest = "https://code.test/owner/app/releases/latest";
  struct Case {
    const char* name;
    std::string body;
    UpdateCheckResult expected;
  } cases[] = {
      {"same version with a v", R"({"tag_name":"v1.0.1","body":" notes \n","html_url":"https://code.test/r/1"})",
       {"1.0.1", "1.0.1", "notes", "", "https://code.test/r/1", false}},
      {"newer with V", R"({"tag_name":"V1.0.2"})", {"1.0.1", "1.0.2", "", "", latest, true}},
      {"older", R"({"version":"0.9.9","notes":"old"})", {"1.0.1", "0.9.9", "old", "", latest, false}},
      {"version when no tag_name", R"({"version":" 1.1 ","download_url":"https://x.test/a.exe"})",
       {"1.0.1", "1.1", "", "https://x.test/a.exe", latest, true}},
      {"a null tag_name decides", R"({"tag_name":null,"version":"2.0.0"})",
       {"1.0.1", "1.0.1", "", "", "https://code.test/owner/app/releases", false}},
      {"no version at all", R"({"body":"x","html_url":"https://code.test/r"})",
       {"1.0.1", "1.0.1", "", "", "https://code.test/owner/app/releases", false}},
      {"blank version", R"({"tag_name":"  "})", {"1.0.1", "1.0.1", "", "", "https://code.test/owner/app/releases", false}},
      {"a null body gives no notes, notes unused", R"({"tag_name":"2","body":null,"notes":"n"})",
       {"1.0.1", "2", "", "", latest, true}},
      {"http page kept", R"({"tag_name":"2","html_url":"http://code.test/r"})",
       {"1.0.1", "2", "", "", "http://code.test/r", true}},
      {"javascript page replaced", R"j({"tag_name":"2","html_url":"javascript:alert(1)"})j",
       {"1.0.1", "2", "", "", latest, true}},
      {"file page replaced", R"({"tag_name":"2","html_url":"file:///C:/Windows/System32/calc.exe"})",
       {"1.0.1", "2", "", "", latest, true}},
      {"empty page replaced", R"({"tag_name":"2","html_url":""})", {"1.0.1", "2", "", "", latest, true}},
      {"page that is no string", R"({"tag_name":"2","html_url":5})", {"1.0.1", "2", "", "", latest, true}},
      {"setup asset", R"({"tag_name":"2","assets":[{"name":"Tool-Setup.EXE","browser_download_url":"https://dl.test/u"}]})",
       {"1.0.1", "2", "", "https://dl.test/u", latest, true}},
      {"first exe kept when the setup has no address",
       R"({"tag_name":"2","assets":[{"name":"a.exe","browser_download_url":"https://dl.test/u1"},{"name":"setup.exe","browser_download_url":""}]})",
       {"1.0.1", "2", "", "https://dl.test/u1", latest, true}},
      {"first exe with an address",
       R"({"tag_name":"2","assets":[{"name":"readme.txt","browser_download_url":"https://dl.test/t"},{"name":"b.exe"},{"name":"c.exe","browser_download_url":"https://dl.test/u2"}]})",
       {"1.0.1", "2", "", "https://dl.test/u2", latest, true}},
      {"setup in Chinese ends the walk",
       R"({"tag_name":"2","assets":[{"name":"新版安装.exe","browser_download_url":"https://dl.test/cn"},{"name":"x-setup.exe","browser_download_url":"https://dl.test/later"}]})",
       {"1.0.1", "2", "", "https://dl.test/cn", latest, true}},
      {"no exe", R"({"tag_name":"2","assets":[{"name":"a.zip","browser_download_url":"https://dl.test/z"},{"name":"EXE","browser_download_url":"https://dl.test/e"},{"name":7}]})",
       {"1.0.1", "2", "", "", latest, true}},
      {"a bare .exe counts", R"({"tag_name":"2","assets":[{"name":".EXE","browser_download_url":"https://dl.test/e"}]})",
       {"1.0.1", "2", "", "https://dl.test/e", latest, true}},
      {"download_url before the assets",
       R"({"tag_name":"2","download_url":"https://dl.test/d","assets":[{"name":"setup.exe","browser_download_url":"https://dl.test/s"}]})",
       {"1.0.1", "2", "", "https://dl.test/d", latest, true}},
      {"empty download_url falls to the assets",
       R"({"tag_name":"2","download_url":"","assets":[{"name":"setup.exe","browser_download_url":"https://dl.test/s"}]})",
       {"1.0.1", "2", "", "https://dl.test/s", latest, true}},
      {"an ftp: address is none",
       R"({"tag_name":"2","download_url":"ftp://dl.test/setup.exe"})", {"1.0.1", "2", "", "", latest, true}},
      {"a file: address falls to the assets",
       R"({"tag_name":"2","download_url":"file:///C:/setup.exe","assets":[{"name":"setup.exe","browser_download_url":"https://dl.test/s"}]})",
       {"1.0.1", "2", "", "https://dl.test/s", latest, true}},
      {"a UNC asset is passed over for the next exe",
       R"({"tag_name":"2","assets":[{"name":"a.exe","browser_download_url":"\\\\evil\\share\\a.exe"},{"name":"b.exe","browser_download_url":"https://dl.test/b"}]})",
       {"1.0.1", "2", "", "https://dl.test/b", latest, true}},
      {"the scheme in any case",
       R"({"tag_name":"2","download_url":"HTTPS://dl.test/Setup.exe"})",
       {"1.0.1", "2", "", "HTTPS://dl.test/Setup.exe", latest, true}},
      {"version tags with a pre-release and a build",
       R"({"tag_name":"v2.0.0-beta.1+b7"})", {"1.0.1", "2.0.0-beta.1+b7", "", "", latest, true}},
  };
  for (const auto& c : cases) {
    auto got = updater::read_release_document(c.body, s);
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error();
    EXPECT_EQ(*got, c.expected) << c.name;
  }

  // A tag that is no version: the document is not read at all.
  for (const char* tag : {"9.9.9\\n[1799999999] FORGED", "latest", "v", "2.0 beta", "2.0\\u0085x", "1.0\\u2028x"}) {
    auto got = updater::read_release_document(std::string(R"({"tag_name":")") + tag + R"(","download_url":"https://dl.test/s"})", s);
    ASSERT_FALSE(got.ok()) << tag;
    EXPECT_EQ(got.error(), updater::kNotAVersion) << tag;
  }

  auto broken = updater::read_release_document("{\"tag_name\": ", s);
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error().rfind("解析版本信息失败: ", 0), 0u) << broken.error();
  EXPECT_GT(broken.error().size(), std::string("解析版本信息失败: ").size());
}

TEST(CheckLatestRelease, AsksTheProductSiteFirstWithTheTimeAndTheProgramsHeaders) {
  ReleaseFake fake;
  fake.script(kSitePath, document(R"({"tag_name":"v1.2.0","body":"fixes","html_url":"https://site.test/r"})"));
  fake.script(kPagePath, document(R"({"tag_name":"9.9.9"})"));
  base::ManualClock clock(1'767'000'123);
  auto options = fake.options();
  options.clock = &clock;

  auto got = updater::check_latest_release(options);
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ(*got, (UpdateCheckResult{"1.0.1", "1.2.0", "fixes", "", "https://site.test/r", true}));
  auto seen = fake.requests();
  ASSERT_EQ(seen.size(), 1u) << "later sources are not asked";
  EXPECT_EQ(seen[0].target, fake.path(kSitePath) + "?t=1767000123");
  EXPECT_EQ(seen[0].user_agent, "VorlinkTolvyHelper/1.0.1");
  EXPECT_EQ(seen[0].accept, "application/json");
}

TEST(CheckLatestRelease, FallsThroughEachFailureKindToTheNextSourceInOrder) {
  const std::string good = R"({"tag_name":"1.0.3"})";
  struct Case {
    const char* name;
    Answer failing;
  } cases[] = {
      {"not found", Answer{404, R"({"message":"Not Found"})"}},
      {"server error", Answer{500, "{}"}},
      {"an HTML page", Answer{200, "<html>{}</html>", "text/html"}},
      {"a byte-order mark", Answer{200, "\xEF\xBB\xBF{\"tag_name\":\"3.0.0\"}"}},
      {"not UTF-8", Answer{200, "{\"tag_name\":\"3.0.0\",\"body\":\"\xff\"}"}},
      {"empty", Answer{200, ""}},
      {"a redirect to a file", Answer{302, "", "text/plain", "file:///etc/hostname"}},
      {"a redirect to ftp", Answer{302, "", "text/plain", "ftp://127.0.0.1/latest_release.json"}},
  };
  for (const auto& c : cases) {
    ReleaseFake fake;
    fake.script(kSitePath, c.failing);
    fake.script(kPagePath, c.failing);
    fake.script(kMirrorPath, c.failing);
    fake.script(kApiPath, document(good));
    auto got = updater::check_latest_release(fake.options());
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error();
    EXPECT_EQ(got->latest_version, "1.0.3") << c.name;
    auto seen = fake.requests();
    ASSERT_EQ(seen.size(), 4u) << c.name;
    EXPECT_EQ(seen[0].target.substr(0, seen[0].target.find('?')), fake.path(kSitePath)) << c.name;
    EXPECT_EQ(seen[1].target.substr(0, seen[1].target.find('?')), fake.path(kPagePath)) << c.name;
    EXPECT_EQ(seen[2].target, fake.path(kMirrorPath)) << c.name;
    EXPECT_EQ(seen[3].target, fake.path(kApiPath)) << c.name;
  }
}

TEST(CheckLatestRelease, ASourceWhoseTagIsNoVersionIsPassedOverAndOnlyWebInstallersAreTaken) {
  const std::string forged = R"({"tag_name":"9.9.9\n[1799999999] FORGED update","download_url":"https://dl.test/f.exe"})";
  ReleaseFake fake;
  fake.script(kSitePath, document(forged));
  fake.script(kPagePath, document(R"({"tag_name":"1.2.0","download_url":"ftp://dl.test/setup.exe",
      "assets":[{"name":"setup.exe","browser_download_url":"file:///C:/Users/Public/setup.exe"},
                {"name":"a.exe","browser_download_url":"\\\\evil.test\\share\\a.exe"}]})"));
  auto got = updater::check_latest_release(fake.options());
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ(got->latest_version, "1.2.0");
  EXPECT_TRUE(got->has_update);
  EXPECT_EQ(got->download_url, "") << "no file:, ftp: or UNC installer";
  EXPECT_EQ(fake.requests().size(), 2u);

  ReleaseFake every;
  for (const char* path : {kSitePath, kPagePath, kMirrorPath, kApiPath}) every.script(path, document(forged));
  auto none = updater::check_latest_release(every.options());
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error(), updater::kNotAVersion);
  EXPECT_EQ(every.requests().size(), 4u);
}

TEST(CheckLatestRelease, SourcesThatCannotBeReachedOrTrustedAreSkipped) {
  ReleaseFake fake;
  fake.script(kMirrorPath, document("  \r\n\t{\"tag_name\":\"1.0.1\"}"));
  auto options = fake.options();
  options.sources.product_site_base = fake.refused_url("/site");
  options.sources.product_page_base = fake.untrusted_url("/page");
  auto got = updater::check_latest_release(options);
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ(got->latest_version, "1.0.1");
  EXPECT_FALSE(got->has_update);
  EXPECT_EQ(fake.requests().size(), 1u);
}

TEST(CheckLatestRelease, FollowsAWebRedirectToTheDocument) {
  ReleaseFake fake;
  fake.script(kSitePath, Answer{302, "", "text/plain", fake.url("moved/latest.json")});
  fake.script("moved/latest.json", document(R"({"tag_name":"1.0.2"})"));
  auto got = updater::check_latest_release(fake.options());
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ(got->latest_version, "1.0.2");
  EXPECT_EQ(fake.requests().size(), 2u);
}

TEST(CheckLatestRelease, EveryFailedSourceGivesTheConnectionError) {
  ReleaseFake fake;
  fake.script(kSitePath, Answer{503, ""});
  auto got = updater::check_latest_release(fake.options());
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error(), kNoServer);
  EXPECT_EQ(fake.requests().size(), 4u);
}

TEST(CheckLatestRelease, ABrokenFirstDocumentEndsTheCheck) {
  ReleaseFake fake;
  fake.script(kSitePath, document("{ not json"));
  fake.script(kPagePath, document(R"({"tag_name":"2.0.0"})"));
  auto got = updater::check_latest_release(fake.options());
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().rfind("解析版本信息失败: ", 0), 0u) << got.error();
  EXPECT_EQ(fake.requests().size(), 1u);
}

TEST(CheckLatestRelease, DocumentsUpToTenMebibytesAreRead) {
  const std::size_t limit = 10u * 1024u * 1024u;
  // {"tag_name":"V","body":"nnn…"} of exactly `size` bytes.
  auto padded = [](std::size_t size, const char* version) {
    Answer answer = document(std::string(R"({"tag_name":")") + version + R"(","body":""})");
    answer.padding = size - answer.body.size();
    return answer;
  };
  ReleaseFake fake;
  fake.script(kSitePath, padded(limit + 1, "3.0.0"));
  fake.script(kPagePath, padded(limit, "2.0.0"));
  auto got = updater::check_latest_release(fake.options());
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ(got->latest_version, "2.0.0");
  EXPECT_EQ(got->release_notes.size(), limit - std::string(R"({"tag_name":"2.0.0","body":""})").size());
}

TEST(CheckLatestRelease, TheProxyIsUsedUnlessTheHostBypassesItAndABrokenOneIsDropped) {
  ReleaseFake fake;
  fake.script(kSitePath, document(R"({"tag_name":"1.0.4"})"));
  auto options = fake.options();
  const std::string dead_proxy = "http://127.0.0.1:" + fake.refused_url("").substr(std::string("https://127.0.0.1:").size());

  options.proxy = updater::UserProxy{dead_proxy, {}};
  auto through_dead_proxy = updater::check_latest_release(options);
  ASSERT_FALSE(through_dead_proxy.ok());
  EXPECT_EQ(through_dead_proxy.error(), kNoServer);
  EXPECT_TRUE(fake.requests().empty());

  options.proxy = updater::UserProxy{dead_proxy, {"localhost", ".updater.test"}};
  auto bypassed = updater::check_latest_release(options);
  ASSERT_TRUE(bypassed.ok()) << bypassed.error();
  EXPECT_EQ(bypassed->latest_version, "1.0.4");

  options.proxy = updater::UserProxy{"http://no such host:80", {}};
  auto broken = updater::check_latest_release(options);
  ASSERT_TRUE(broken.ok()) << broken.error();
  EXPECT_EQ(broken->latest_version, "1.0.4");
}
