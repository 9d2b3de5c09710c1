// The InGame cycle over a scripted screen: which layout is read and accepted,
// the description fall-back, the accept step and the game-end check.

#include <gtest/gtest.h>

#include <algorithm>

#include "in_game_scene.h"
#include "matcher/database.h"
#include "web_panel/handle.h"

namespace {

using namespace in_game_test;
using app::UiEventKind;
using app::WorkerPhase;

// Rectangles are compared for full equality, so a capture of a strip or of an overlapping area
// does not count as having looked at the layout.
bool captured_any(const FakeScreen& screen, const std::vector<ScreenRect>& rects) {
  for (const auto& r : screen.captured) {
    if (std::find(rects.begin(), rects.end(), r) != rects.end()) return true;
  }
  return false;
}

TEST(InGameRound, FourCardsWithThreeMatchesAreAcceptedWithoutLookingAtTheRegularLayout) {
  // Three matches out of four settle the layout at once. With two, as the cases of LayoutChoices
  // show, the regular layout is looked at as well before anything is accepted. The third reading
  // matches no augment, so this choice also has a gap in the middle.
  InGame g;
  g.start();
  g.show(g.four(), {"疾风骤雨", "踢踏舞", "OCR noise", "歌利亚巨人"});
  // The regular layout would match too, but is never captured.
  g.show(g.three(), {"尤里卡", "无尽回响", "天降陨星"});
  g.h.cycle();
  auto& s = g.state();
  EXPECT_EQ(s.phase, WorkerPhase::AugmentPopup);
  EXPECT_FALSE(captured_any(*g.scene.screen, g.three()));
  EXPECT_TRUE(g.h.commands->waits.empty()) << "the cycle ends without a wait";

  const auto shown = g.overlay();
  ASSERT_TRUE(shown.has_value());
  EXPECT_TRUE(shown->visible);
  EXPECT_TRUE(shown->four_card_layout);
  EXPECT_EQ(shown->title, "黑暗之女");
  EXPECT_EQ(g.badge_names(), (std::vector<std::string>{"疾风骤雨", "踢踏舞", "歌利亚巨人"}));
  // Badges are packed without gaps while cards are not: the third card has no match, so badge 2
  // belongs to card 3 and must carry that card's rectangle. Indexing cards by badge number would
  // put it over the wrong card.
  EXPECT_EQ(shown->badges[2].rect, g.four()[3]);
  EXPECT_EQ(shown->badges[0].y, g.four()[0].y - 65);
  EXPECT_TRUE(shown->build.has_value()) << "the build tips are on in the shipped settings";

  // The card count counts every rectangle; the list only the badges.
  EXPECT_EQ(g.h.new_log_lines(),
            std::vector<std::string>{
                "[弹出沃林(4卡)] 黑暗之女 [\"疾风骤雨(A/80)\", \"踢踏舞(A/81)\", \"歌利亚巨人(D/28)\"]"});
  // Showing the badges hides the HUD, and that is the one event sent to the UI in this cycle.
  ASSERT_EQ(g.h.ui->events.size(), 1u);
  EXPECT_EQ(g.h.ui->events[0].kind, UiEventKind::SetHudVisible);
  EXPECT_FALSE(g.h.ui->events[0].flag);

  EXPECT_EQ(s.choice.shown_rects, g.four());
  // Unlike the badge list, the names keep one entry per rectangle, with an empty string for the
  // unmatched card, so index 3 still means the fourth card in the rectangles, names and matches
  // alike.
  EXPECT_EQ(s.choice.shown_names, (std::vector<std::string>{"疾风骤雨", "踢踏舞", "", "歌利亚巨人"}));
  EXPECT_EQ(s.choice.shown_matches, s.choice.current_matches);
  // The picture of the unmatched card is kept too, so there is one capture for each rectangle and
  // not just for each badge.
  ASSERT_EQ(s.choice.shown_captures.size(), 4u);
  EXPECT_TRUE(std::all_of(s.choice.shown_captures.begin(), s.choice.shown_captures.end(),
                          [](const auto& c) { return c.has_value(); }));
  EXPECT_EQ(s.choice.shown_at, g.h.clock.now());
  EXPECT_FALSE(s.choice.missed_once);
  EXPECT_FALSE(s.choice.pending_pick.has_value());
}

// An empty title stands for a slot with no card in it. With a minimum of 2, two matches against
// two keep the four-card layout, and two against three go to the regular one. With a minimum of 3,
// two cards in the four-card layout are too few and the regular one is empty, so nothing is
// accepted. A minimum of 0 still needs at least one match: no match at all would meet it by
// number, yet no choice is shown.
TEST(InGameRound, LayoutChoices) {
  struct Case {
    const char* what;
    uint64_t min_cards;
    std::vector<std::string> four, three;
    std::optional<size_t> accepted_cards;  // none: nothing accepted
    std::vector<std::string> badges;
  };
  const Case cases[] = {
      {"equal counts keep the four-card layout", 2, {"疾风骤雨", "踢踏舞", "", ""}, {"尤里卡", "无尽回响", ""}, 4,
       {"疾风骤雨", "踢踏舞"}},
      {"the regular layout wins with more matches", 2, {"疾风骤雨", "踢踏舞", "", ""},
       {"尤里卡", "无尽回响", "天降陨星"}, 3, {"尤里卡", "无尽回响", "天降陨星"}},
      {"too few card-like captures: the layout is dropped", 3, {"疾风骤雨", "踢踏舞", "", ""}, {"", "", ""},
       std::nullopt, {}},
      {"a four-card layout with two matches waits for the regular one", 1, {"疾风骤雨", "踢踏舞", "", ""},
       {"", "", ""}, 4, {"疾风骤雨", "踢踏舞"}},
      {"an empty screen shows nothing, also with a minimum of 0", 0, {"", "", "", ""}, {"", "", ""}, std::nullopt,
       {}},
      {"noise on every card matches nothing", 0, {"a", "b", "c", "d"}, {"e", "f", "g"}, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InGame g;
    g.h.set_config("min_matched_cards", std::to_string(c.min_cards));
    g.start();
    g.show(g.four(), c.four);
    g.show(g.three(), c.three);
    g.h.cycle();
    // No case has more than two matches in the four-card layout, so the early acceptance at three
    // does not apply and the regular layout has to be captured in each of them.
    EXPECT_TRUE(captured_any(*g.scene.screen, g.three()));
    if (!c.accepted_cards) {
      EXPECT_EQ(g.state().phase, WorkerPhase::InGame);
      // A cycle that accepts nothing ends with a single wait of 350 ms and stays in the same
      // phase, while an accepting one goes on without waiting.
      EXPECT_EQ(g.h.commands->waits, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(350)});
      EXPECT_FALSE(g.overlay()->visible);
      EXPECT_TRUE(g.h.new_log_lines().empty());
      continue;
    }
    EXPECT_EQ(g.state().phase, WorkerPhase::AugmentPopup);
    EXPECT_EQ(g.state().choice.shown_rects.size(), *c.accepted_cards);
    EXPECT_EQ(g.overlay()->four_card_layout, *c.accepted_cards == 4);
    EXPECT_EQ(g.badge_names(), c.badges);
  }
}

// The minimum is checked against title matches before the fall-back runs. Three cards are on
// screen, but two matched titles are below the minimum of 3, so the third card's description is
// left unread even though a match from it could have made up the number.
TEST(InGameRound, TwoMatchedOfThreeCardLikeCardsAreDroppedBeforeAnyDescriptionIsRead) {
  InGame g;
  g.h.set_config("min_matched_cards", "3");
  g.start();
  g.show(g.four(), {"疾风骤雨", "踢踏舞", "看不清"});
  g.scene.description(g.four()[2], "获得48%暴击几率，暴击会使目标易损10秒。");
  g.h.cycle();
  EXPECT_EQ(g.state().phase, WorkerPhase::InGame);
  EXPECT_EQ(g.scene.strip_captures(g.four()[2]), 0);
  EXPECT_EQ(g.scene.readings->calls, 4) << "every capture's title is read, card-like or not; no description";
}

// A data set whose scores are known exactly: 甲乙 read from 8 characters
// scores 0.85, from 10 characters 0.84; 丙丁戊庚 against 丙丁戊己 scores 0.75
// (one substitution, three of four characters shared), as does the
// description 寅卯辰巳未 against 子丑's 寅卯辰巳午 (three of four pairs);
// the whole description scores 1.
class DescriptionFallback : public ::testing::Test {
 protected:
  static constexpr const char* k085 = "甲乙一二三四五六";
  static constexpr const char* k084 = "甲乙一二三四五六七八";
  static constexpr const char* k075 = "丙丁戊庚";
  static constexpr const char* kDesc100 = "寅卯辰巳午";
  static constexpr const char* kDesc075 = "寅卯辰巳未";

  // The minimum of 1 lets a single matched card be accepted, so a case can fill just the first
  // slot and leave the others empty.
  void start(InGame& g) {
    g.use_augments({{"1", "甲乙", "金木水火土"}, {"2", "丙丁戊己", "东南西北中"}, {"3", "子丑", kDesc100}});
    g.h.set_config("min_matched_cards", "1");
    g.start();
  }
};

// The cases below rest on these scores. If the matcher's scoring changes, this test fails and
// points to the data set, not to the fall-back logic.
TEST_F(DescriptionFallback, ScoresAreWhatTheCasesNeed) {
  InGame g;
  start(g);
  const auto& db = *g.state().db;
  // Exact equality matters here: 0.85 is the edge at which a title stops being weak, and the first
  // case below needs a score on the edge itself, not near it.
  EXPECT_EQ(db.match_ocr_text(k085, 0.55f)->score, 0.85f);
  EXPECT_LT(db.match_ocr_text(k084, 0.55f)->score, 0.85f);
  const float title = db.match_ocr_text(k075, 0.55f)->score;
  const auto desc = db.match_desc_text(kDesc075);
  ASSERT_TRUE(desc.has_value());
  // The two scores must be the same float, not just close, or the case about equal scores would no
  // longer test a tie.
  EXPECT_EQ(title, desc->score);
  EXPECT_EQ(desc->name, "子丑");
  EXPECT_GT(db.match_desc_text(kDesc100)->score, 0.85f);
}

// A title scoring below 0.85 has its description read, and the description wins only with a
// strictly higher score. At 0.85 the strip is left alone, although its text would score 1 for 子丑.
// At 0.84 that same text replaces 甲乙. At 0.75 against 0.75 the title's 丙丁戊己 stays.
TEST_F(DescriptionFallback, WeakTitlesAreCheckedAgainstTheDescription) {
  struct Case {
    const char* what;
    std::string title;
    // What the recogniser returns for the description strip as captured and for its enhanced
    // version. The second matters when the first gives no match.
    std::string desc_plain, desc_enhanced;
    bool strip_read;
    std::string result;
  };
  const Case cases[] = {
      {"0.85 is kept without reading the description", k085, kDesc100, "", false, "甲乙"},
      {"0.84 is replaced by a better description", k084, kDesc100, "", true, "子丑"},
      {"an equal description score does not replace", k075, kDesc075, "", true, "丙丁戊己"},
      {"the enhanced strip is read when the plain one gives nothing", k084, "", kDesc100, true, "子丑"},
      {"a weak title stays when the description gives nothing", k084, "", "", true, "甲乙"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InGame g;
    start(g);
    g.scene.title(g.four()[0], c.title);
    g.scene.description(g.four()[0], c.desc_plain, c.desc_enhanced);
    g.h.cycle();
    ASSERT_EQ(g.state().phase, WorkerPhase::AugmentPopup);
    // Checked as read or not read, which leaves open how many captures of the strip one card
    // takes.
    EXPECT_EQ(g.scene.strip_captures(g.four()[0]) > 0, c.strip_read);
    ASSERT_TRUE(g.state().choice.current_matches[0].has_value());
    EXPECT_EQ(g.state().choice.current_matches[0]->name, c.result);
  }
}

TEST_F(DescriptionFallback, ACardWithoutATitleMatchIsFilledFromItsDescription) {
  InGame g;
  start(g);
  // An exact title supplies the one match the minimum asks for. Without it the cycle would drop
  // the layout before reaching the descriptions of the other cards.
  g.scene.title(g.four()[0], "甲乙");
  g.scene.title(g.four()[1], "模糊");
  // The leading text is noise in the reading: the description still matches when other characters
  // stand before it.
  g.scene.description(g.four()[1], "OCR: " + std::string(kDesc100));
  // A card whose strip cannot be captured stays empty.
  g.scene.title(g.four()[2], "模糊");
  // Just the strip's capture fails, while the card's own area is still captured. The rectangle
  // must equal the one the cycle works out for a screen 1080 high, or the failure would not take
  // effect.
  g.scene.screen->failing.insert(key(strip_of(g.four()[2], 1080)));
  g.h.cycle();
  ASSERT_EQ(g.state().phase, WorkerPhase::AugmentPopup);
  EXPECT_EQ(app::match_signature(g.state().choice.current_matches),
            (std::vector<std::string>{"甲乙", "子丑", "", ""}));
  EXPECT_EQ(g.state().choice.shown_names, (std::vector<std::string>{"甲乙", "子丑", "", ""}));
}

TEST(InGameRound, ADescriptionTwoAugmentsShareNeitherFillsNorReplaces) {
  // 子丑 and 午未 have one description between them, as descriptions apart
  // only in their numbers do.
  InGame g;
  // The first card tests replacing and the second tests filling. The shared text matches both 子丑
  // and 午未 in full, so it would beat the first card's 0.84 on score alone. Because it cannot tell
  // the two apart, 甲乙 stays and the second card remains empty.
  g.use_augments({{"1", "甲乙", "金木水火土"}, {"2", "子丑", "寅卯辰巳午"}, {"3", "午未", "寅卯辰巳午"}});
  g.h.set_config("min_matched_cards", "1");
  g.start();
  g.scene.title(g.four()[0], "甲乙一二三四五六七八");  // 0.84: weak
  g.scene.description(g.four()[0], "寅卯辰巳午");
  g.scene.title(g.four()[1], "模糊");
  g.scene.description(g.four()[1], "寅卯辰巳午", "寅卯辰巳午");
  g.h.cycle();
  ASSERT_EQ(g.state().phase, WorkerPhase::AugmentPopup);
  // Both strips were read, which shows that the unchanged result comes from the ambiguous
  // description and not from the fall-back being skipped.
  EXPECT_GT(g.scene.strip_captures(g.four()[0]), 0);
  EXPECT_GT(g.scene.strip_captures(g.four()[1]), 0);
  EXPECT_EQ(app::match_signature(g.state().choice.current_matches),
            (std::vector<std::string>{"甲乙", "", "", ""}));
}

TEST(InGameRound, AFailedCaptureIsAnEmptySlot) {
  InGame g;
  g.start();
  g.show(g.four(), {"疾风骤雨", "踢踏舞", "歌利亚巨人", "尤里卡"});
  // Two different failures: the second card gives no picture at all, while the fourth gives a
  // picture that the recogniser then fails on. Neither stops the other cards from being matched.
  g.scene.screen->failing.insert(key(g.four()[1]));
  // The recogniser sees only pixels, so the failing card is named by the hash of its enhanced
  // picture. This uses the picture on the fake screen, so it comes after the cards are shown, and
  // the enhancement must be the one the cycle applies to titles.
  g.scene.readings->failing.insert(image_hash(capture::upscale_2x_enhance(g.scene.screen->areas[key(g.four()[3])])));
  g.h.cycle();
  ASSERT_EQ(g.state().phase, WorkerPhase::AugmentPopup) << "two matches meet the shipped minimum of 2";
  EXPECT_EQ(g.badge_names(), (std::vector<std::string>{"疾风骤雨", "歌利亚巨人"}));
  EXPECT_FALSE(g.state().choice.shown_captures[1].has_value());
  EXPECT_TRUE(g.state().choice.shown_captures[3].has_value()) << "an OCR error keeps the capture";
}

// The recogniser is required in every case, whereas test mode replaces just the need for the game
// to be in front. The last case has both the front window and test mode and still recognises
// nothing.
TEST(InGameRound, RecognitionNeedsTheRecogniserAndTheGameInFrontUnlessTesting) {
  struct Case {
    const char* what;
    bool ocr, foreground, test_mode;
    bool recognised;
  };
  const Case cases[] = {
      {"game in front", true, true, false, true},
      {"game behind", true, false, false, false},
      {"test mode with the game behind", true, false, true, true},
      {"no recogniser", false, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InGame g;
    g.with_ocr = c.ocr;
    if (c.test_mode) g.h.set_config("test_mode_champion", "\"黑暗之女\"");
    g.start();
    g.h.game_window->foreground = c.foreground;
    g.show(g.four(), {"疾风骤雨", "踢踏舞", "歌利亚巨人", "尤里卡"});
    g.h.cycle();
    EXPECT_EQ(g.state().phase, c.recognised ? WorkerPhase::AugmentPopup : WorkerPhase::InGame);
    if (!c.recognised) {
      // The conditions are checked before the screen is touched, not after a capture that is then
      // thrown away.
      EXPECT_TRUE(g.scene.screen->captured.empty()) << "nothing is captured";
    }
  }
}

TEST(InGameRound, EveryTwentiethCycleAsksWhetherTheGameStillRuns) {
  InGame g;
  g.start();
  g.h.live->game = live_client::ActiveGame{"黑暗之女", "CHERRY", {"寒冰射手", "盲僧"}};
  // With the game behind, no choice can be recognised, so the phase stays InGame and each cycle is
  // counted. It also shows that the question is asked whether or not the game is in front.
  g.h.game_window->foreground = false;
  for (int i = 0; i < 19; ++i) g.h.cycle();
  EXPECT_EQ(g.h.live->polls, 0);
  EXPECT_TRUE(g.state().enemy_champions.empty());
  g.h.cycle();
  EXPECT_EQ(g.h.live->polls, 1);
  EXPECT_EQ(g.state().enemy_champions, (std::vector<std::string>{"寒冰射手", "盲僧"}));
  ASSERT_TRUE(g.h.guide_published()) << "the guide with the enemy tips is published";
  // The enemies taken first stay for the whole game.
  g.h.live->game->enemy_champions = {"无极剑圣"};
  for (int i = 0; i < 20; ++i) g.h.cycle();
  // The second poll comes at cycle 40. It sees the changed enemy list but does not take it over,
  // because the list was already filled at cycle 20.
  EXPECT_EQ(g.h.live->polls, 2);
  EXPECT_EQ(g.state().enemy_champions, (std::vector<std::string>{"寒冰射手", "盲僧"}));
  EXPECT_EQ(g.state().phase, WorkerPhase::InGame);
  EXPECT_EQ(g.state().ingame_cycles, 40u);
}

TEST(InGameRound, TheGameEndingReturnsToIdleAndForgetsTheGame) {
  InGame g;
  g.start();
  auto& s = g.state();
  s.enemy_champions = {"盲僧"};
  s.picked_augments = {"踢踏舞"};
  s.picked_archetypes = {"攻速特效流"};
  s.hud_pinned = true;
  // The next cycle brings the counter to 20, the one that asks whether the game still runs, so a
  // single cycle is enough to see the end.
  s.ingame_cycles = 19;
  sgp::MatchPanelSnapshot report;
  report.phase = "InProgress";
  g.h.panel->update_snapshot(report);
  // The guide, status and badges are put in place beforehand so that their removal can be seen. On
  // an untouched scene the checks below would pass without any clean-up.
  g.h.panel->update_hero_guide(s.db->lookup_hero_build("黑暗之女", {}, {}));
  g.h.panel->update_status([](web_panel::AppStatusDto& status) {
    status.status_text = "对局中 - 黑暗之女";
    status.current_champion = "黑暗之女";
    status.picked_augments = {"踢踏舞"};
  });
  g.state().overlay->show_badges("黑暗之女", true, {}, std::nullopt);
  g.h.live->game.reset();

  g.h.cycle();
  EXPECT_EQ(s.phase, WorkerPhase::Idle);
  EXPECT_TRUE(g.h.commands->waits.empty());
  EXPECT_EQ(g.h.new_log_lines(), std::vector<std::string>{"[对局结束] 返回待机"});
  EXPECT_FALSE(g.overlay()->visible);
  EXPECT_EQ(g.h.panel->get_snapshot().phase, "Idle");
  EXPECT_FALSE(g.h.guide_published());
  ASSERT_EQ(g.h.ui->events.size(), 1u);
  EXPECT_EQ(g.h.ui->events[0].kind, UiEventKind::GameEnded);
  EXPECT_EQ(g.h.fetches->history_clears, 1);
  EXPECT_TRUE(s.current_champion.empty());
  EXPECT_TRUE(s.enemy_champions.empty());
  EXPECT_TRUE(s.picked_augments.empty());
  EXPECT_TRUE(s.picked_archetypes.empty());
  EXPECT_FALSE(s.hud_pinned);
  EXPECT_EQ(g.h.tray->view.status_text, "待机中");
  const auto status = g.h.status();
  EXPECT_EQ(status.status_text, "待机中");
  EXPECT_TRUE(status.current_champion.empty());
  EXPECT_TRUE(status.picked_augments.empty());
}

TEST(InGameRound, TestModeNeverLooksForTheGameEnd) {
  InGame g;
  g.h.set_config("test_mode_champion", "\"黑暗之女\"");
  g.start();
  g.state().ingame_cycles = UINT32_MAX;  // wraps to 0, a multiple of 20
  // The counter goes to 0 on the first cycle, 20 on the twenty-first and 40 on the last, so three
  // cycles would have polled outside test mode.
  for (int i = 0; i < 41; ++i) g.h.cycle();
  EXPECT_EQ(g.h.live->polls, 0);
  EXPECT_EQ(g.state().phase, WorkerPhase::InGame);
  EXPECT_EQ(g.state().ingame_cycles, 40u);
}

TEST(InGameRound, TheGameWindowIsReadFromTheGamesStartToItsEndAndAReasonItCannotBeIsLogged) {
  InGame g;
  g.start();
  // A reference, so later checks see the calls added since: true when reading of the game window
  // begins, false when it ends.
  auto& calls = g.scene.screen->game_window_calls;
  g.scene.screen->game_window_notice = "[截屏] 读不到游戏窗口";
  // Going back to Idle makes the next cycle find the game by itself. The scene's own start leaves
  // no call behind, as the single entry checked below shows.
  g.state().phase = WorkerPhase::Idle;
  g.h.cycle();  // the game found running
  ASSERT_EQ(g.state().phase, WorkerPhase::InGame);
  EXPECT_EQ(calls, std::vector<bool>{true});
  const auto lines = g.h.new_log_lines();
  // Counted among the lines and not compared with the whole log, since finding a game may log
  // other lines as well.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "[截屏] 读不到游戏窗口"), 1) << ::testing::PrintToString(lines);

  // A choice shown and closed is still the same game.
  g.scene.screen->game_window_notice.reset();
  g.show(g.four(), {"疾风骤雨", "踢踏舞", "歌利亚巨人", "尤里卡"});
  g.h.cycle();
  ASSERT_EQ(g.state().phase, WorkerPhase::AugmentPopup);
  g.scene.clear();
  g.h.cycle();
  ASSERT_EQ(g.state().phase, WorkerPhase::InGame);
  EXPECT_EQ(calls, std::vector<bool>{true});

  g.h.live->game.reset();
  // The end is noticed only on a cycle whose count is a multiple of 20, and any 20 cycles in a row
  // contain one. The loop stops at Idle so that no further cycle runs from there.
  for (int i = 0; i < 20 && g.state().phase != WorkerPhase::Idle; ++i) g.h.cycle();
  ASSERT_EQ(g.state().phase, WorkerPhase::Idle);
  EXPECT_EQ(calls, (std::vector<bool>{true, false}));
}

}  // namespace
