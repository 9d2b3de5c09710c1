// The embedded pages in a real browser (headless Chromium) against the real
// server: they render what the state routes return, and the browser's own
// same-origin requests pass the origin checks.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "web_panel/handle.h"

namespace web_panel {
namespace {

std::string chromium_binary() {
  for (const char* candidate : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
    if (std::filesystem::exists(candidate)) return candidate;
  }
  return {};
}

// The page's DOM after its scripts ran for a while of virtual time.
std::string dump_dom(const std::string& url) {
  const auto profile = std::filesystem::temp_directory_path() /
                       ("vorlink_pages_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
  const std::string command = chromium_binary() +
                              " --headless --no-sandbox --disable-gpu --no-first-run --user-data-dir=" +
                              profile.string() + " --virtual-time-budget=3000 --dump-dom " + url + " 2>/dev/null";
  std::string dom;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) dom.append(buffer, got);
    pclose(pipe);
  }
  std::filesystem::remove_all(profile);
  return dom;
}

class Pages : public ::testing::Test {
 protected:
  void SetUp() override {
    if (chromium_binary().empty()) GTEST_SKIP() << "chromium is not installed";
    auto [sender, receiver] = tray::command_channel();
    receiver_ = std::make_unique<tray::CommandReceiver>(std::move(receiver));
    ServerOptions options;
    options.port = 0;
    options.icon_map_candidates = std::vector<std::filesystem::path>{};
    AppStatusDto status;
    status.status_text = "选人阶段 <b>";
    status.app_version = "1.0.1";
    status.recent_logs = {"[1767139200] 第一行", "[1767139201] 第二行"};
    handle_ = WebPanelHandle::start(PanelServices{nullptr, nullptr, nullptr, sender}, status, options).value();
    ASSERT_TRUE(handle_->port());
    base_ = "http://127.0.0.1:" + std::to_string(*handle_->port());
  }

  std::unique_ptr<tray::CommandReceiver> receiver_;
  std::shared_ptr<WebPanelHandle> handle_;
  std::string base_;
};

TEST_F(Pages, MainPageShowsTheStatusAndAsksToBeShown) {
  const std::string dom = dump_dom(base_ + "/");
  EXPECT_NE(dom.find("<div id=\"status\">选人阶段 &lt;b&gt;</div>"), std::string::npos) << dom;
  EXPECT_NE(dom.find("[1767139200] 第一行\n[1767139201] 第二行"), std::string::npos) << dom;
  EXPECT_NE(dom.find("v1.0.1"), std::string::npos);

  bool ready = false;
  while (auto received = receiver_->try_recv().value) ready = ready || received->is<tray::TrayCommand::PanelReady>();
  EXPECT_TRUE(ready) << "the page's ready_show request did not arrive";
}

TEST_F(Pages, HudShowsTheGuideOnlyWhenThereIsOne) {
  const std::string empty = dump_dom(base_ + "/hud");
  EXPECT_NE(empty.find("<div id=\"card\" hidden=\"\">"), std::string::npos) << empty;

  matcher::HeroBuildInfo guide;
  guide.hero_id = 103;
  guide.champion_name = "阿狸";
  guide.core_build = {"卢登的回声", "中娅沙漏"};
  guide.enemy_tip = "敌方控制多，带水银";
  handle_->update_hero_guide(guide);
  const std::string dom = dump_dom(base_ + "/hud");
  EXPECT_NE(dom.find("<div id=\"card\">"), std::string::npos) << dom;
  EXPECT_NE(dom.find("<h2 id=\"champion\">阿狸</h2>"), std::string::npos);
  EXPECT_NE(dom.find("卢登的回声 → 中娅沙漏"), std::string::npos);
  EXPECT_NE(dom.find("敌方控制多，带水银"), std::string::npos);
}

}  // namespace
}  // namespace web_panel
