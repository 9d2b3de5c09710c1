// The AugmentPopup cycle over a scripted screen: the clicked card, rerolls,
// the verdict and the pick recorded when the choice closes.

#include <gtest/gtest.h>

#include "in_game_scene.h"
#include "matcher/database.h"
#include "web_panel/handle.h"

namespace {

using namespace in_game_test;
using app::UiEventKind;
using app::WorkerPhase;
using std::chrono::milliseconds;

// Titles in card order from left to right. Tests that click four()[1] therefore pick 踢踏舞.
const std::vector<std::string> kFour{"疾风骤雨", "踢踏舞", "歌利亚巨人", "尤里卡"};

// A choice recognised and on screen; the records start empty after it.
void show_choice(InGame& g, bool four_cards, const std::vector<std::string>& titles) {
  g.show(four_cards ? g.four() : g.three(), titles);
  g.h.cycle();
  ASSERT_EQ(g.state().phase, WorkerPhase::AugmentPopup);
  // From here new_log_lines() reports only what comes after the choice was recognised. The events,
  // waits, overlay calls and reading count are emptied for the same reason, so that a test can
  // compare them with exact values.
  g.h.log_mark = g.h.log_lines().size();
  g.h.ui->events.clear();
  g.h.commands->waits.clear();
  g.h.overlay_window->calls.clear();
  g.scene.readings->calls = 0;
}

TEST(ChoiceClick, TheNearestCardInReachBecomesThePendingPick) {
  // Three cards at 1080p: x 417, 811, 1205, y 423, 298 x 48; the reach is 99
  // px sideways, 151 px above the top and 367 px below it. The third card
  // has no match.
  struct Case {
    const char* what;
    int32_t x, y;
    milliseconds after_shown;
    std::optional<std::string> pick;
  };
  // The edges follow from the first card: 417 - 99 = 318 on the left, 423 - 151 = 272 above and
  // 423 + 367 = 790 below, all inclusive. Its right side is 417 + 298 = 715 and the second card
  // starts at 811, so x = 763 is 48 px from both, and 764 is 49 px from the first but 47 px from
  // the second.
  const Case cases[] = {
      {"20 px left of the first card, level with its top", 397, 423, milliseconds(500), "疾风骤雨"},
      {"at the margin", 318, 423, milliseconds(500), "疾风骤雨"},
      {"one past the margin", 317, 423, milliseconds(500), std::nullopt},
      {"at the top of the band", 566, 272, milliseconds(500), "疾风骤雨"},
      {"above the band", 566, 271, milliseconds(500), std::nullopt},
      {"at the bottom of the band", 566, 790, milliseconds(500), "疾风骤雨"},
      {"below the band", 566, 791, milliseconds(500), std::nullopt},
      {"between two cards, equally far: the first", 763, 430, milliseconds(500), "疾风骤雨"},
      {"between two cards, nearer the second", 764, 430, milliseconds(500), "踢踏舞"},
      {"on the card without a match", 1354, 440, milliseconds(500), std::nullopt},
      {"at the moment the choice was shown", 566, 440, milliseconds(0), "疾风骤雨"},
      {"before the choice was shown", 566, 440, milliseconds(-1), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InGame g;
    g.start();
    // The third title matches no augment, so that card is on screen without a name to pick.
    show_choice(g, false, {"疾风骤雨", "踢踏舞", "看不清"});
    const auto shown_at = *g.state().choice.shown_at;
    // Moves past the latest press in the table, 500 ms after showing, so that no press lies in the
    // future.
    g.h.clock.advance(milliseconds(600));
    g.click = app::LeftClick{c.x, c.y, shown_at + c.after_shown};
    g.h.cycle();
    const auto& pending = g.state().choice.pending_pick;
    // Must stop the case on a mismatch, because the name check below dereferences the expected
    // pick.
    ASSERT_EQ(pending.has_value(), c.pick.has_value());
    if (pending) {
      EXPECT_EQ(pending->name, *c.pick);
      // The pick keeps the time of the press, not of the cycle that noticed it; its age at the
      // close depends on this.
      EXPECT_EQ(pending->clicked_at, shown_at + c.after_shown);
    }
    EXPECT_EQ(g.state().phase, WorkerPhase::AugmentPopup);
  }
}

TEST(ChoiceClick, OnlyANewerPressReplacesThePendingPick) {
  InGame g;
  g.start();
  show_choice(g, false, {"疾风骤雨", "踢踏舞", "看不清"});
  const auto t = g.h.clock.now();
  g.click = app::LeftClick{566, 440, t + milliseconds(100)};
  // All the presses below, up to 180 ms after t, now lie in the past, so only their order among
  // themselves decides.
  g.h.clock.advance(milliseconds(200));
  g.h.cycle();
  ASSERT_EQ(g.state().choice.pending_pick->name, "疾风骤雨");
  // The same instant on another card: not newer.
  g.click = app::LeftClick{960, 440, t + milliseconds(100)};
  g.h.cycle();
  EXPECT_EQ(g.state().choice.pending_pick->name, "疾风骤雨");
  // A newer press that hits nothing leaves the pick.
  g.click = app::LeftClick{10, 10, t + milliseconds(150)};
  g.h.cycle();
  EXPECT_EQ(g.state().choice.pending_pick->name, "疾风骤雨");
  // 180 ms is later than both the remembered press at 100 ms and the one at 150 ms that hit
  // nothing.
  g.click = app::LeftClick{960, 440, t + milliseconds(180)};
  g.h.cycle();
  EXPECT_EQ(g.state().choice.pending_pick->name, "踢踏舞");
}

TEST(ChoiceWatch, AnUnchangedChoiceIsOnlyCapturedAndCompared) {
  InGame g;
  g.start();
  show_choice(g, true, kFour);
  const auto slept = g.h.clock.total_slept();
  // Emptied so that the list holds this cycle's captures alone: the four cards, once each.
  g.scene.screen->captured.clear();
  g.h.cycle();
  EXPECT_EQ(g.scene.screen->captured, g.four());
  EXPECT_EQ(g.scene.readings->calls, 0);
  EXPECT_EQ(g.h.clock.total_slept(), slept) << "no settle sleep";
  // While a choice is being watched, a cycle ends with a 200 ms wait.
  EXPECT_EQ(g.h.commands->waits, std::vector<milliseconds>{milliseconds(200)});
  EXPECT_TRUE(g.h.overlay_window->calls.empty());
}

TEST(ChoiceWatch, ARerollRedrawsTheBadgesAndLogsTheNewNames) {
  InGame g;
  g.start();
  show_choice(g, true, kFour);
  g.scene.title(g.four()[1], "无尽回响");
  const auto slept = g.h.clock.total_slept();
  g.h.cycle();
  // A changed card gets a settle sleep of 160 ms before it is read. It is shorter when a click was
  // recent, as the closing test below shows.
  EXPECT_EQ(g.h.clock.total_slept() - slept, milliseconds(160));
  EXPECT_EQ(g.scene.readings->calls, 1) << "only the rerolled card is read";
  EXPECT_EQ(g.h.new_log_lines(),
            std::vector<std::string>{"[沃林刷新] [\"疾风骤雨\", \"无尽回响\", \"歌利亚巨人\", \"尤里卡\"]"});
  EXPECT_EQ(g.badge_names(), (std::vector<std::string>{"疾风骤雨", "无尽回响", "歌利亚巨人", "尤里卡"}));
  EXPECT_TRUE(g.overlay()->four_card_layout);
  // The remembered names and matches must follow the reroll, since later cycles and the close work
  // from them.
  EXPECT_EQ(g.state().choice.shown_names[1], "无尽回响");
  EXPECT_EQ(g.state().choice.shown_matches[1]->name, "无尽回响");
  EXPECT_EQ(g.state().phase, WorkerPhase::AugmentPopup);
  // The new picture is the one compared from now on.
  g.scene.readings->calls = 0;
  g.h.cycle();
  EXPECT_EQ(g.scene.readings->calls, 0);
}

TEST(ChoiceWatch, ARerollToTheSameNamesRedrawsNothing) {
  InGame g;
  g.start();
  show_choice(g, true, {"疾风骤雨", "踢踏舞", "看不清", "尤里卡"});
  // The title stays the same but the card must be read again, so this counts as one of the two
  // changed titles.
  g.scene.title(g.four()[1], "踢踏舞", true, 1);
  g.scene.title(g.four()[2], "还是看不清");
  g.h.cycle();
  EXPECT_EQ(g.scene.readings->calls, 2 + 2) << "two titles and the unmatched card's description strip twice";
  EXPECT_TRUE(g.h.new_log_lines().empty());
  // Both the names and the unmatched slot are as before, so neither the overlay nor the log is
  // touched, although two cards were read.
  EXPECT_TRUE(g.h.overlay_window->calls.empty());
  EXPECT_EQ(g.state().phase, WorkerPhase::AugmentPopup);
}

TEST(ChoiceClose, AClickThenTheChoiceGoneRecordsThePickInThatCycle) {
  InGame g;
  g.start();
  show_choice(g, true, kFour);
  g.h.clock.advance(milliseconds(700));
  g.click_at(g.four()[1].x + 100, g.four()[1].y + 20);
  g.h.cycle();
  ASSERT_EQ(g.state().choice.pending_pick->name, "踢踏舞");
  // 400 ms after the press the click still counts as recent, which selects the shorter settle
  // sleep checked below.
  g.h.clock.advance(milliseconds(400));
  g.scene.clear();
  g.h.commands->waits.clear();
  const auto slept = g.h.clock.total_slept();
  g.h.cycle();
  EXPECT_EQ(g.h.clock.total_slept() - slept, milliseconds(90)) << "a recent click and several changed cards";
  auto& s = g.state();
  EXPECT_EQ(s.phase, WorkerPhase::InGame);
  EXPECT_EQ(s.picked_augments, std::vector<std::string>{"踢踏舞"});
  // The archetype comes from the augment that was picked, and the guide published below is the one
  // for the new picks.
  EXPECT_EQ(s.picked_archetypes, std::vector<std::string>{"攻速特效流"});
  EXPECT_EQ(g.h.new_log_lines(),
            (std::vector<std::string>{"[已选沃林] 自动记录: 踢踏舞 → Tab 联动出装已更新", "[弹窗关闭] 隐藏悬浮窗"}));
  EXPECT_EQ(g.h.status().picked_augments, std::vector<std::string>{"踢踏舞"});
  EXPECT_FALSE(g.overlay()->visible);
  // The closing cycle does not end in the 200 ms wait of a watched choice.
  EXPECT_TRUE(g.h.commands->waits.empty());
  ASSERT_TRUE(g.h.guide_published());
  EXPECT_TRUE(g.h.ui->events.empty()) << "the HUD was not pinned";
  // Everything that belongs to this choice is emptied, so that nothing of it can be taken for part
  // of the next one; the rectangles are the exception.
  EXPECT_TRUE(s.choice.shown_captures.empty());
  EXPECT_TRUE(s.choice.current_matches.empty());
  EXPECT_TRUE(s.choice.shown_matches.empty());
  EXPECT_TRUE(s.choice.shown_names.empty());
  EXPECT_FALSE(s.choice.shown_at.has_value());
  EXPECT_FALSE(s.choice.pending_pick.has_value());
  EXPECT_EQ(s.choice.shown_rects, g.four()) << "kept until the next choice";
}

// Four cards shown with a minimum of 3; two of them go: c = 2, one miss.
void miss_once(InGame& g) {
  g.h.set_config("min_matched_cards", "3");
  g.start();
  show_choice(g, true, kFour);
  g.scene.remove(g.four()[0]);
  g.scene.remove(g.four()[1]);
  g.h.cycle();
}

TEST(ChoiceClose, TooFewMatchesTwiceInARowClose) {
  InGame g;
  miss_once(g);
  EXPECT_EQ(g.state().phase, WorkerPhase::AugmentPopup) << "c = 2: one miss is allowed";
  EXPECT_TRUE(g.state().choice.missed_once);
  EXPECT_EQ(g.h.commands->waits, std::vector<milliseconds>{milliseconds(200)});
  // The screen has not changed since the first miss, yet this cycle still counts as a second one:
  // after a miss the cards are judged again instead of being passed over as unchanged.
  g.h.cycle();
  EXPECT_EQ(g.state().phase, WorkerPhase::InGame);
  EXPECT_EQ(g.h.new_log_lines(), std::vector<std::string>{"[弹窗关闭] 隐藏悬浮窗"});
  EXPECT_TRUE(g.state().picked_augments.empty());
  EXPECT_FALSE(g.state().choice.missed_once);
}

TEST(ChoiceClose, AfterAMissAChoiceBackAsItWasIsReadWhole) {
  InGame g;
  miss_once(g);
  ASSERT_TRUE(g.state().choice.missed_once);
  // The same pictures again: nothing differs from the badges' captures.
  g.show(g.four(), kFour);
  g.scene.readings->calls = 0;
  g.h.cycle();
  // An unchanged choice normally costs no reading. If that held here too, the first miss would
  // stay set and a later single miss would close the choice.
  EXPECT_EQ(g.scene.readings->calls, 4) << "every card is read after a miss";
  EXPECT_FALSE(g.state().choice.missed_once);
  EXPECT_EQ(g.state().phase, WorkerPhase::AugmentPopup);
  EXPECT_TRUE(g.h.new_log_lines().empty()) << "the same names: nothing redrawn";
}

TEST(ChoiceClose, AMissFollowedByEnoughMatchesKeepsTheChoice) {
  InGame g;
  miss_once(g);
  ASSERT_TRUE(g.state().choice.missed_once);
  // One of the two missing cards returns under another title, which makes three matches and just
  // reaches the minimum. The second slot stays empty, hence three badges for four cards.
  g.scene.title(g.four()[0], "无尽回响");
  g.h.cycle();
  EXPECT_FALSE(g.state().choice.missed_once);
  EXPECT_EQ(g.state().phase, WorkerPhase::AugmentPopup);
  EXPECT_EQ(g.badge_names(), (std::vector<std::string>{"无尽回响", "歌利亚巨人", "尤里卡"}));
}

TEST(ChoiceClose, AllCardsGoneWithoutAClickCloseAtOnceWithTheBestOffersArchetype) {
  InGame g;
  g.start();
  show_choice(g, true, kFour);
  g.scene.clear();
  // With no card left one cycle is enough; the allowance of one miss holds only while some cards
  // still match.
  g.h.cycle();
  auto& s = g.state();
  EXPECT_EQ(s.phase, WorkerPhase::InGame);
  EXPECT_TRUE(s.picked_augments.empty());
  // 踢踏舞 has the highest score for this champion (81).
  EXPECT_EQ(s.picked_archetypes, std::vector<std::string>{"攻速特效流"});
  EXPECT_EQ(g.h.new_log_lines(), std::vector<std::string>{"[弹窗关闭] 隐藏悬浮窗"});
  EXPECT_TRUE(g.h.status().picked_augments.empty()) << "the panel is not told";
}

TEST(ChoiceClose, TheGameIsAskedAboutRightAfterAChoiceCloses) {
  // A game that ends with a choice on screen takes the choice with it: the
  // program is idle one cycle after the close, not up to twenty cycles later.
  for (const bool game_running : {false, true}) {
    SCOPED_TRACE(game_running ? "the game still runs" : "the game has ended");
    InGame g;
    g.start();
    show_choice(g, true, kFour);
    // No game data any more stands for a game that has ended.
    if (!game_running) g.h.live->game.reset();
    g.scene.clear();
    g.h.cycle();
    ASSERT_EQ(g.state().phase, WorkerPhase::InGame);
    // Counted after the close, so that the difference shows whether the very next cycle asks.
    const int polls = g.h.live->polls;
    g.h.cycle();
    EXPECT_EQ(g.h.live->polls, polls + 1);
    EXPECT_EQ(g.state().phase, game_running ? WorkerPhase::InGame : WorkerPhase::Idle);
    // The ended game has already led to Idle, so the check of the regular rhythm applies only to
    // the running one.
    if (!game_running) continue;
    g.h.cycle();
    EXPECT_EQ(g.h.live->polls, polls + 1) << "then every twentieth cycle again";
  }
}

TEST(ChoiceClose, AllCardsGoneCloseAlsoWithAMinimumOfZero) {
  InGame g;
  g.h.set_config("min_matched_cards", "0");
  g.start();
  show_choice(g, true, kFour);
  // Zero matches are not fewer than a minimum of zero, so counting matches alone would never close
  // this choice.
  g.scene.clear();
  g.h.cycle();
  EXPECT_EQ(g.state().phase, WorkerPhase::InGame);
}

TEST(ChoiceClose, EqualScoresGiveTheLaterOffersArchetype) {
  InGame g;
  // No statistics for these: every badge scores 60.
  g.use_augments({{"1", "暴击甲", ""}, {"2", "治疗乙", ""}, {"3", "丙丁", ""}});
  g.start();
  show_choice(g, false, {"暴击甲", "治疗乙", "丙丁"});
  g.scene.clear();
  g.h.cycle();
  // With all three on 60, a search that replaced the best only on a higher score would stay with
  // the first offer; here a later one takes the tie.
  EXPECT_EQ(g.state().picked_archetypes, std::vector<std::string>{"续航回血流"});
}

TEST(ChoiceClose, PickAgeAndTheListOfFour) {
  struct Case {
    const char* what;
    std::vector<std::string> before;
    milliseconds age;
    std::vector<std::string> after;
    bool logged;
  };
  // The age runs from the press to the end of the closing sleep. For 7 s the clock moves 6840 ms
  // and the close sleeps 160 ms, 7000 ms in all and too old; 5840 + 160 = 6000 ms is still
  // accepted.
  const Case cases[] = {
      {"a first pick", {}, milliseconds(1000), {"踢踏舞"}, true},
      {"exactly 6 s old", {}, milliseconds(6000), {"踢踏舞"}, true},
      {"7 s old: dropped silently", {}, milliseconds(7000), {}, false},
      {"a fifth pick removes the oldest", {"a", "b", "c", "d"}, milliseconds(1000), {"b", "c", "d", "踢踏舞"}, true},
      {"a pick already listed is not added twice", {"a", "踢踏舞"}, milliseconds(1000), {"a", "踢踏舞"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InGame g;
    g.start();
    g.state().picked_augments = c.before;
    show_choice(g, true, kFour);
    g.click_at(g.four()[1].x + 10, g.four()[1].y);
    g.h.cycle();
    ASSERT_TRUE(g.state().choice.pending_pick.has_value());
    // The close sleeps 160 ms when the click is no longer recent (90 ms otherwise).
    g.h.clock.advance(c.age - milliseconds(160));
    g.scene.clear();
    g.h.cycle();
    EXPECT_EQ(g.state().phase, WorkerPhase::InGame);
    EXPECT_EQ(g.state().picked_augments, c.after);
    const auto lines = g.h.new_log_lines();
    // rfind with position 0 tests for the prefix only. The pick line has to come first, before the
    // line about the closed window.
    EXPECT_EQ(!lines.empty() && lines[0].rfind("[已选沃林]", 0) == 0, c.logged);
    EXPECT_EQ(lines.back(), "[弹窗关闭] 隐藏悬浮窗");
    // A dropped pick still keeps the best offer's archetype away.
    EXPECT_EQ(g.state().picked_archetypes.empty(), !c.logged);
  }
}

TEST(ChoiceClose, APinnedHudIsShownAgainWithTheNewGuide) {
  InGame g;
  g.start();
  g.state().hud_pinned = true;
  show_choice(g, true, kFour);
  g.scene.clear();
  g.h.cycle();
  ASSERT_EQ(g.state().phase, WorkerPhase::InGame);
  // Exactly one event, which shows the HUD; the close with an unpinned HUD above posts none.
  ASSERT_EQ(g.h.ui->events.size(), 1u);
  EXPECT_EQ(g.h.ui->events[0].kind, UiEventKind::SetHudVisible);
  EXPECT_TRUE(g.h.ui->events[0].flag);
}

TEST(ChoiceClose, TheNextChoiceIsRecognisedAfresh) {
  InGame g;
  g.start();
  show_choice(g, true, kFour);
  g.click_at(g.four()[0].x, g.four()[0].y);
  g.h.cycle();
  g.scene.clear();
  g.h.cycle();
  ASSERT_EQ(g.state().phase, WorkerPhase::InGame);
  // Three cards after four: the rectangles kept from the old choice have to give way to the new
  // layout.
  g.show(g.three(), {"无尽回响", "天降陨星", "尤里卡"});
  g.h.cycle();
  EXPECT_EQ(g.state().phase, WorkerPhase::AugmentPopup);
  EXPECT_EQ(g.state().choice.shown_rects, g.three());
  EXPECT_FALSE(g.state().choice.pending_pick.has_value()) << "the old click is older than this choice";
  // The first cycle recognised the choice; this one watches it, with the old press still reported
  // as the latest click. It must be turned down for being older than the moment this choice was
  // shown.
  g.h.cycle();
  EXPECT_FALSE(g.state().choice.pending_pick.has_value());
}

}  // namespace
