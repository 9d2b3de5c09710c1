// The installer download against the fake release source, and the start.

#include <gtest/gtest.h>

#include <fstream>

#include "base/file.h"
#include "updater/release_fake.h"
#include "updater/updater.h"

using updater_test::Answer;
using updater_test::installer_body;
using updater_test::ReleaseFake;

namespace {

const std::string kIncomplete = "下载新版安装包失败: 下载到的文件不完整，尝试切换下一个源";

std::string read_file(const std::filesystem::path& path) { return base::read_file(path).value_or("(unreadable)"); }

Answer binary(std::string body) { return Answer{200, std::move(body), "application/octet-stream"}; }

std::vector<std::string> targets(const ReleaseFake& fake) {
  std::vector<std::string> out;
  for (const auto& r : fake.requests()) out.push_back(r.target);
  return out;
}

}  // namespace

TEST(InstallerCandidates, ProductMirrorsComeBeforeTheAddressItself) {
  updater::ReleaseSources s;
  s.product_site_base = "https://site.test";
  s.product_page_base = "https://page.test/app";
  s.raw_mirror_base = "https://mirror.test";
  s.code_host_base = "https://code.test";
  struct Case {
    std::string url;
    std::vector<std::string> expected;
  } cases[] = {
      {"https://code.test/o/a/releases/download/v2/App_Setup.exe",
       {"https://site.test/dl/App_Setup.exe", "https://page.test/app/dl/App_Setup.exe",
        "https://mirror.test/https://code.test/o/a/releases/download/v2/App_Setup.exe",
        "https://code.test/o/a/releases/download/v2/App_Setup.exe"}},
      {"https://site.test/dl/App_Setup.exe", {"https://site.test/dl/App_Setup.exe", "https://page.test/app/dl/App_Setup.exe"}},
      {"https://cdn.test/App_Setup.EXE", {"https://cdn.test/App_Setup.EXE"}},
      {"https://cdn.test/get/App.exe?token=1&x=2",
       {"https://site.test/dl/App.exe", "https://page.test/app/dl/App.exe", "https://cdn.test/get/App.exe?token=1&x=2"}},
      {"https://cdn.test/.exe", {"https://site.test/dl/.exe", "https://page.test/app/dl/.exe", "https://cdn.test/.exe"}},
      {"https://cdn.test/exe", {"https://cdn.test/exe"}},
      {"https://cdn.test/a.exe", {"https://site.test/dl/a.exe", "https://page.test/app/dl/a.exe", "https://cdn.test/a.exe"}},
      {"https://code.test/o/a/archive.zip", {"https://mirror.test/https://code.test/o/a/archive.zip", "https://code.test/o/a/archive.zip"}},
      {"https://code.testing/o/a.zip", {"https://code.testing/o/a.zip"}},
      {"HTTPS://code.test/o/a.zip", {"HTTPS://code.test/o/a.zip"}},
      {"setup.exe", {"https://site.test/dl/setup.exe", "https://page.test/app/dl/setup.exe", "setup.exe"}},
  };
  for (const auto& c : cases) EXPECT_EQ(updater::installer_candidates(c.url, s), c.expected) << c.url;
}

TEST(DownloadInstaller, AnAddressOfWhiteSpaceFailsAtOnce) {
  ReleaseFake fake;
  for (const char* url : {"", "  \t\n", "\xe3\x80\x80"}) {
    auto got = updater::download_installer(url, fake.options());
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error(), "该版本未提供安装包下载地址");
  }
  EXPECT_TRUE(fake.requests().empty());
}

TEST(DownloadInstaller, TriesTheMirrorsInOrderAndStoresTheFirstCompleteExecutable) {
  ReleaseFake fake;
  const std::string address = fake.url("code/owner/app/releases/download/v2/App_Setup.exe");
  const std::string body = installer_body(500'001, 'a');
  fake.script("site/dl/App_Setup.exe", Answer{200, "<html>not here</html>", "text/html"});
  fake.script("page/dl/App_Setup.exe", binary(installer_body(500'000, 'b')));
  fake.script("mirror/" + address, binary(body));
  fake.script("code/owner/app/releases/download/v2/App_Setup.exe", binary(installer_body(600'000, 'c')));

  auto got = updater::download_installer(address, fake.options());
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ(got->path(), fake.temp_dir() / "VorlinkTolvyHelper_Update_Setup.exe");
  EXPECT_EQ(read_file(got->path()), body);
  auto seen = fake.requests();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].target, fake.path("site/dl/App_Setup.exe"));
  EXPECT_EQ(seen[1].target, fake.path("page/dl/App_Setup.exe"));
  EXPECT_EQ(seen[2].target, fake.path("mirror/" + address));
  for (const auto& r : seen) EXPECT_EQ(r.user_agent, "VorlinkTolvyHelper/1.0.1");
}

TEST(DownloadInstaller, ReplacesAnEarlierFileWhole) {
  ReleaseFake fake;
  const auto target = fake.temp_dir() / "VorlinkTolvyHelper_Update_Setup.exe";
  std::ofstream(target, std::ios::binary) << installer_body(900'000, 'o');
  const std::string body = installer_body(500'001, 'n');
  fake.script("files/new.bin", binary(body));
  auto got = updater::download_installer(fake.url("files/new.bin"), fake.options());
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ(read_file(target), body);
}

TEST(DownloadInstaller, TheLastCandidatesFailureIsReported) {
  ReleaseFake fake;
  fake.script("files/short.exe", binary(installer_body(500'000)));
  auto short_body = updater::download_installer(fake.url("files/short.exe"), fake.options());
  ASSERT_FALSE(short_body.ok());
  EXPECT_EQ(short_body.error(), kIncomplete);
  EXPECT_EQ(targets(fake), (std::vector<std::string>{fake.path("site/dl/short.exe"), fake.path("page/dl/short.exe"),
                                                     fake.path("files/short.exe")}));

  fake.script("files/page.bin", Answer{200, std::string(600'000, ' ') + "<html>", "text/html"});
  auto html = updater::download_installer(fake.url("files/page.bin"), fake.options());
  ASSERT_FALSE(html.ok());
  EXPECT_EQ(html.error(), kIncomplete);

  fake.script("site/dl/gone.exe", binary(installer_body(500'000)));
  auto refused = updater::download_installer(fake.refused_url("/gone.exe"), fake.options());
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().rfind("下载新版安装包失败: ", 0), 0u);
  EXPECT_NE(refused.error(), kIncomplete) << "the refused connection comes last";
  EXPECT_FALSE(std::filesystem::exists(fake.temp_dir() / "VorlinkTolvyHelper_Update_Setup.exe"));
}

TEST(DownloadInstaller, OnlyWebAddressesAndWebRedirectsAreFetched) {
  ReleaseFake fake;
  const auto target = fake.temp_dir() / "VorlinkTolvyHelper_Update_Setup.exe";
  const std::string planted = installer_body(500'001, 'p');
  const auto planted_path = fake.temp_dir() / "planted.exe";
  std::ofstream(planted_path, std::ios::binary) << planted;
  std::string file_url = "file://" + planted_path.generic_string();
  if (file_url.compare(7, 1, "/") != 0) file_url.insert(7, "/");  // file:///C:/...

  for (const std::string& url : {file_url, std::string("ftp://127.0.0.1:21/pub/planted.exe")}) {
    auto got = updater::download_installer(url, fake.options());
    ASSERT_FALSE(got.ok()) << url;
    EXPECT_EQ(got.error().rfind("下载新版安装包失败: ", 0), 0u) << got.error();
    EXPECT_FALSE(std::filesystem::exists(target)) << url;
  }

  fake.script("files/to-file.bin", Answer{302, "", "text/plain", file_url});
  fake.script("files/to-ftp.bin", Answer{302, "", "text/plain", "ftp://127.0.0.1:21/pub/planted.exe"});
  for (const char* place : {"files/to-file.bin", "files/to-ftp.bin"}) {
    auto got = updater::download_installer(fake.url(place), fake.options());
    ASSERT_FALSE(got.ok()) << place;
    EXPECT_EQ(got.error().rfind("下载新版安装包失败: ", 0), 0u) << got.error();
    EXPECT_FALSE(std::filesystem::exists(target)) << place;
  }

  const std::string body = installer_body(500'001, 'r');
  fake.script("files/moved.bin", Answer{302, "", "text/plain", fake.url("files/real.bin")});
  fake.script("files/real.bin", binary(body));
  auto moved = updater::download_installer(fake.url("files/moved.bin"), fake.options());
  ASSERT_TRUE(moved.ok()) << moved.error();
  EXPECT_EQ(read_file(target), body);
}

TEST(DownloadInstaller, AFolderThatCannotBeWrittenEndsTheDownloadAtTheFirstGoodBody) {
  ReleaseFake fake;
  auto options = fake.options();
  options.temp_dir = fake.temp_dir() / "missing" / "folder";
  fake.script("site/dl/App.exe", binary(installer_body(500'001)));
  auto got = updater::download_installer(fake.url("files/App.exe"), options);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().rfind("写入更新包失败: ", 0), 0u) << got.error();
  EXPECT_GT(got.error().size(), std::string("写入更新包失败: ").size());
  EXPECT_EQ(targets(fake), std::vector<std::string>{fake.path("site/dl/App.exe")});
}

TEST(DownloadInstaller, StoresInTheUsersTemporaryFolderByDefault) {
  ReleaseFake fake;
  const std::string body = installer_body(500'001, 't');
  fake.script("files/t.bin", binary(body));
  auto options = fake.options();
  options.temp_dir.clear();
  auto got = updater::download_installer(fake.url("files/t.bin"), options);
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ(got->path(), std::filesystem::temp_directory_path() / "VorlinkTolvyHelper_Update_Setup.exe");
  EXPECT_EQ(read_file(got->path()), body);
}

TEST(IsExpectedSigner, MatchesTheThumbprintOrTheCommonName) {
  const std::string thumb = "0123456789ABCDEF0123456789ABCDEF01234567";
  struct Case {
    const char* name;
    const char* thumbprint;
    std::string expected;
    bool matches;
  } cases[] = {
      {"Vorlink Tolvy", thumb.c_str(), "Vorlink Tolvy", true},
      {"Vorlink Tolvy", thumb.c_str(), "vorlink tolvy", false},
      {"Vorlink Tolvy Ltd", thumb.c_str(), "Vorlink Tolvy", false},
      {"Someone", thumb.c_str(), thumb, true},
      {"Someone", thumb.c_str(), "01:23:45:67:89:ab:cd:ef:01:23:45:67:89:ab:cd:ef:01:23:45:67", true},
      {"Someone", thumb.c_str(), "0123456789ABCDEF0123456789ABCDEF01234568", false},
      {"", "", "", false},
      {"Someone", thumb.c_str(), "", false},
      {"0123456789ABCDEF0123456789ABCDEF01234567", "FFFF", thumb, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(updater::is_expected_signer(c.name, c.thumbprint, c.expected), c.matches) << c.name << " / " << c.expected;
  }
}
