/*
 * Checks how key states become tray commands and recorded left clicks. The same rules are driven
 * in two ways: HotkeyPoller looks at a snapshot of the held keys on each pass, while
 * run_hotkey_events starts from the keys held at the start and then follows single changes.
 * Commands go out through the sender in the shared tray state, so the fixture puts one there and
 * reads the other end. Each command is noted with the number of the pass or change that caused it,
 * which pins down when it was sent as well as what. A manual clock makes click times exact.
 */
#include "tray/hotkeys.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace tray {
namespace {

using C = TrayCommand;
using namespace std::chrono_literals;

// Keys held in one pass, one letter each: U PageUp, D PageDown, H Home,
// A Alt, Z, T Tab, L the left button.
KeySnapshot keys(std::string_view held) {
  KeySnapshot k;
  for (char c : held) {
    switch (c) {
      case 'U': k.page_up = true; break;
      case 'D': k.page_down = true; break;
      case 'H': k.home = true; break;
      case 'A': k.alt = true; break;
      case 'Z': k.z = true; break;
      case 'T': k.tab = true; break;
      case 'L': k.left_button = true; break;
      // A mistyped letter in a case fails the test instead of passing silently as no key.
      default: ADD_FAILURE() << "unknown key " << c;
    }
  }
  return k;
}

class FakeKeys final : public KeyStateReader {
 public:
  KeySnapshot now;
  std::optional<ScreenPoint> cursor = ScreenPoint{10, 20};
  // Counts the reads, which shows how many presses were taken as new ones.
  int cursor_reads = 0;

  KeySnapshot read_keys() override { return now; }
  std::optional<ScreenPoint> cursor_position() override {
    ++cursor_reads;
    return cursor;
  }
};

// Gives the commands with a flag a name for each value, so that own and enemy chat, or Tab on and
// off, differ in the expected lists.
std::string describe(const TrayCommand& command) {
  if (auto chat = command.get_if<C::SendTeamChat>()) return chat->own_team ? "chat-own" : "chat-enemy";
  if (auto tab = command.get_if<C::TabHeld>()) return tab->held ? "tab-on" : "tab-off";
  if (command.is<C::ToggleHudPin>()) return "pin";
  return command_name(command);
}

class HotkeyPollerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto [tx, rx] = command_channel();
    receiver_ = std::move(rx);
    tray_shared()->with([&](TrayShared& shared) { shared.sender = std::move(tx); });
  }
  void TearDown() override {
    // Dropping the sender keeps a later test from sending into this test's channel.
    tray_shared()->with([](TrayShared& shared) { shared.sender.reset(); });
  }

  // Runs one pass per entry of `passes` and returns the commands sent, each
  // prefixed with the number of the pass that sent it.
  std::vector<std::string> run(const std::vector<std::string_view>& passes) {
    // Pass numbers start again at 0 on each call, but the poller keeps its memory of held keys
    // between calls. A key held in the last pass of one run is therefore still held for the first
    // pass of the next.
    std::vector<std::string> sent;
    for (size_t i = 0; i < passes.size(); ++i) {
      reader_.now = keys(passes[i]);
      poller_->pass();
      // The clock moves only after the pass, so a press seen in the first pass carries the time
      // the clock showed before run was called.
      clock_.advance(kHotkeyPeriod);
      // One pass can send several commands, as with PageUp and PageDown together, so the channel
      // is drained before the next pass.
      for (auto got = receiver_.try_recv(); got.has_value(); got = receiver_.try_recv()) {
        sent.push_back(std::to_string(i) + ":" + describe(*got.value));
      }
    }
    return sent;
  }

  FakeKeys reader_;
  base::ManualClock clock_;
  // The poller is built from the reader and the clock, so it is declared after them. It sits in an
  // optional so that a test can replace it with a fresh one.
  std::optional<HotkeyPoller> poller_{std::in_place, reader_, clock_};
  CommandReceiver receiver_;
};

TEST_F(HotkeyPollerTest, EdgeRules) {
  struct Case {
    const char* what;
    std::vector<std::string_view> passes;
    std::vector<std::string> sent;
  };
  // Chat and pin fire when their condition turns true, Tab on both changes. Pinning is a single
  // condition, Home or Alt+Z: in the passes H, HA, HAZ, AZ it holds without a gap, so only pass 0
  // sends. Tab counts as held only without Alt: in T, TA, TA, T it goes on at 0, off at 1 and on
  // again at 3.
  const std::vector<Case> cases = {
      {"nothing pressed", {"", "", ""}, {}},
      {"PageUp held sends once, a new press again", {"U", "U", "U", "", "U"}, {"0:chat-own", "4:chat-own"}},
      {"PageDown: enemy team", {"D", "D", "", "D"}, {"0:chat-enemy", "3:chat-enemy"}},
      {"PageUp and PageDown together", {"UD", "UD"}, {"0:chat-own", "0:chat-enemy"}},
      {"Tab is a level", {"T", "T", "T", ""}, {"0:tab-on", "3:tab-off"}},
      {"Alt while Tab is held ends it, releasing Alt starts it again",
       {"T", "TA", "TA", "T", ""},
       {"0:tab-on", "1:tab-off", "3:tab-on", "4:tab-off"}},
      {"Alt first, then Tab: nothing for Tab", {"A", "AT", "AT", "A", ""}, {}},
      {"Home pins once per press", {"H", "H", "", "H"}, {"0:pin", "3:pin"}},
      {"Alt+Z pins", {"A", "AZ", "AZ", "A", "AZ"}, {"1:pin", "4:pin"}},
      {"Z first, then Alt", {"Z", "ZA"}, {"1:pin"}},
      {"Home held, then Alt+Z: one pin condition", {"H", "HA", "HAZ", "AZ", ""}, {"0:pin"}},
      {"Alt+Z released to Z alone and back", {"AZ", "Z", "AZ"}, {"0:pin", "2:pin"}},
      {"Alt+Z while Tab is held", {"T", "TA", "TAZ"}, {"0:tab-on", "1:tab-off", "2:pin"}},
  };
  for (const auto& c : cases) {
    // A new poller forgets the keys still held at the end of the previous case, which would
    // otherwise hide a first press.
    poller_.emplace(reader_, clock_);
    EXPECT_EQ(run(c.passes), c.sent) << c.what;
  }
}

TEST_F(HotkeyPollerTest, LeftPressIsRecordedOnceWithTheTimeItWasSeen) {
  EXPECT_FALSE(last_left_click().has_value());
  run({"", ""});
  // Taken just before the run whose first pass sees the press. The two later passes with the
  // button still down must not move the recorded time.
  const base::Instant pressed_at = clock_.now();
  reader_.cursor = ScreenPoint{640, -12};
  run({"L", "L", "L"});
  EXPECT_EQ(reader_.cursor_reads, 1);  // held down: one press
  auto click = last_left_click();
  ASSERT_TRUE(click.has_value());
  EXPECT_EQ(click->x, 640);
  EXPECT_EQ(click->y, -12);
  EXPECT_EQ(click->time, pressed_at);

  // Released and pressed again elsewhere: the new press replaces the old one.
  reader_.cursor = ScreenPoint{3000, 1500};
  // Without this pass with the button up, the next L would only continue the old hold and record
  // nothing.
  run({""});
  const base::Instant second_at = clock_.now();
  run({"L"});
  click = last_left_click();
  ASSERT_TRUE(click.has_value());
  EXPECT_EQ(click->x, 3000);
  EXPECT_EQ(click->time, second_at);
  EXPECT_TRUE(run({"", "L", ""}).empty());  // presses send no command
}

TEST_F(HotkeyPollerTest, UnreadableCursorLosesOnlyThatPress) {
  reader_.cursor = std::nullopt;
  // The empty pass releases the button, so the L that follows is a new press and not the rest of
  // the lost one.
  run({"L", ""});
  EXPECT_FALSE(last_left_click().has_value());
  reader_.cursor = ScreenPoint{5, 6};
  run({"L"});
  ASSERT_TRUE(last_left_click().has_value());
  EXPECT_EQ(last_left_click()->x, 5);
}

TEST_F(HotkeyPollerTest, WithoutASenderNothingIsSentButPressesAreRecorded) {
  tray_shared()->with([](TrayShared& shared) { shared.sender.reset(); });
  // The last pass holds the left button and Home at once: the pin has nowhere to go, but the click
  // must still be recorded.
  run({"U", "", "T", "LH"});
  EXPECT_FALSE(receiver_.try_recv().has_value());
  EXPECT_TRUE(last_left_click().has_value());
}

TEST_F(HotkeyPollerTest, SendsAfterTheWorkerHasGoneAreDroppedQuietly) {
  { auto gone = std::move(receiver_); }
  // PageUp and Tab are both new in this pass, so it has two commands to send into the closed
  // channel.
  reader_.now = keys("UT");
  poller_->pass();  // must neither block nor fail
  EXPECT_FALSE(send_to_worker(C::ToggleHudPin{}));
}

// Key changes handed out one at a time, then the end of the events. Before
// handing out the next one it takes what the last one sent, numbered by the
// change (0: the pass for the keys held at start).
class FakeEvents final : public KeyEventSource {
 public:
  explicit FakeEvents(CommandReceiver& receiver) : receiver_(receiver) {}
  KeySnapshot at_start;
  std::deque<KeyChange> changes;
  std::vector<std::string> sent;

  KeySnapshot keys_at_start() override { return at_start; }
  // On the first call handed_ is 0, so commands from the keys held at start get that number. After
  // change 1 is handed out, the next call collects what it sent as 1. The channel is drained
  // before the check for the end, so the commands of the last change are not lost.
  std::optional<KeyChange> next_change() override {
    for (auto got = receiver_.try_recv(); got.has_value(); got = receiver_.try_recv()) {
      sent.push_back(std::to_string(handed_) + ":" + describe(*got.value));
    }
    if (changes.empty()) return std::nullopt;
    KeyChange next = changes.front();
    changes.pop_front();
    ++handed_;
    return next;
  }
  // With the list emptied, the next call to next_change reports the end of the events.
  void stop() override { changes.clear(); }

 private:
  CommandReceiver& receiver_;
  int handed_ = 0;
};

TEST_F(HotkeyPollerTest, EventsFollowTheSameEdgeRules) {
  using K = HotKey;
  struct Case {
    const char* what;
    std::string_view held_at_start;
    std::vector<KeyChange> changes;
    std::vector<std::string> sent;
  };
  // With Alt held at start, change 1 presses Tab and sends nothing, then change 2 releases Alt and
  // gives 2:tab-on. With PageUp held at start, change 1 only repeats the press, change 2 releases
  // it, and change 3 is the next real press.
  const std::vector<Case> cases = {
      {"nothing held, nothing changes", "", {}, {}},
      {"Tab held across the start", "T", {{K::Tab, false}}, {"0:tab-on", "1:tab-off"}},
      {"Alt held at start keeps Tab quiet", "A", {{K::Tab, true}, {K::Alt, false}}, {"2:tab-on"}},
      {"PageUp held at start sends once",
       "U",
       {{K::PageUp, true}, {K::PageUp, false}, {K::PageUp, true}},
       {"0:chat-own", "3:chat-own"}},
      {"a repeated press of a held key is no new press",
       "",
       {{K::PageDown, true}, {K::PageDown, true}, {K::PageDown, false}},
       {"1:chat-enemy"}},
      {"Alt+Z pins, Home pins",
       "",
       {{K::Alt, true}, {K::Z, true}, {K::Z, false}, {K::Alt, false}, {K::Home, true}, {K::Home, false}},
       {"2:pin", "5:pin"}},
      {"Alt while Tab is held",
       "",
       {{K::Tab, true}, {K::Alt, true}, {K::Alt, false}, {K::Tab, false}},
       {"1:tab-on", "2:tab-off", "3:tab-on", "4:tab-off"}},
      {"a release never seen pressed", "", {{K::Tab, false}, {K::Home, false}}, {}},
  };
  for (const auto& c : cases) {
    FakeEvents events(receiver_);
    events.at_start = keys(c.held_at_start);
    events.changes.assign(c.changes.begin(), c.changes.end());
    // Returns once the source reports its end. A command left unread in the channel would show up
    // in the next case under number 0.
    run_hotkey_events(reader_, events, clock_);
    EXPECT_EQ(events.sent, c.sent) << c.what;
  }
}

// Unlike the polled button, where a press is a change from up to down, each press event counts by
// itself, even with no release in between.
TEST_F(HotkeyPollerTest, EachLeftPressEventIsRecordedAndAButtonHeldAtStartIsNot) {
  FakeEvents events(receiver_);
  events.at_start = keys("L");
  run_hotkey_events(reader_, events, clock_);
  EXPECT_FALSE(last_left_click().has_value());
  EXPECT_EQ(reader_.cursor_reads, 0);

  // Presses only (no releases come): each is a click of its own, read where
  // the cursor is then.
  events.changes = {{HotKey::LeftButton, true}, {HotKey::LeftButton, true}};
  reader_.cursor = ScreenPoint{-5, 900};
  // The button still counts as held at start in this second run, so exactly two reads show that it
  // adds no click of its own.
  run_hotkey_events(reader_, events, clock_);
  EXPECT_EQ(reader_.cursor_reads, 2);
  ASSERT_TRUE(last_left_click().has_value());
  EXPECT_EQ(last_left_click()->x, -5);
  EXPECT_EQ(last_left_click()->y, 900);
  EXPECT_TRUE(events.sent.empty());  // presses send no command
}

TEST(HotkeyLoop, SleepsTheFixedPeriodBetweenPasses) {
  // The loop never returns; run it on a manual clock for a bounded number of
  // passes by ending the test process's thread through an exception.
  struct Stop {};
  // Returns at once instead of waiting, and throws on the third call to get out of the endless
  // loop. The duration is stored before the throw, so the last check covers that third sleep.
  class CountingSleeper final : public base::Sleeper {
   public:
    int calls = 0;
    base::Millis last{0};
    void sleep_for(base::Millis duration) override {
      last = duration;
      if (++calls == 3) throw Stop{};
    }
  };
  FakeKeys reader;
  base::ManualClock clock;
  CountingSleeper sleeper;
  EXPECT_THROW(run_hotkey_poller(reader, clock, sleeper), Stop);
  EXPECT_EQ(sleeper.calls, 3);
  EXPECT_EQ(sleeper.last, 25ms);
}

}  // namespace
}  // namespace tray
