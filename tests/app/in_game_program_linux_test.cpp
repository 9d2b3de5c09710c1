// The in-game road of the real program: a fake game running, a full-screen
// game window showing drawn augment choices on an X screen of the size under
// test, the program's own screen capture, Tesseract and overlay. Badges are
// checked on the root window's pixels, the rest through helper.log and the
// panel's "/api/status".

#include <gtest/gtest.h>

#include "app/program_harness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "config/config.h"
#include "matcher/database.h"
#include "ocr/card_titles.h"
#include "ocr/choice_render.h"
// Xlib's macros must come after the headers above.
#include "capture/test_window_linux.h"
#include <X11/extensions/XTest.h>

namespace {

using namespace std::chrono_literals;
using config::ScreenRect;
using test_cards::Backdrop;
using test_cards::ChoiceCard;
using test_cards::Face;

// A virtual X screen of its own size for the rest of the test: DISPLAY points
// at it (for this process and the program it starts) until it is dropped.
class PrivateScreen {
 public:
  PrivateScreen(int w, int h) {
    if (const char* old = std::getenv("DISPLAY")) old_display_ = old;
    int fds[2];
    if (::pipe(fds) != 0) return;
    const std::string size = std::to_string(w) + "x" + std::to_string(h) + "x24";
    const std::string fd = std::to_string(fds[1]);
    server_ = ::fork();
    if (server_ == 0) {
      ::close(fds[0]);
      // Backing store: the game window keeps its pixels under the overlay, as a game that paints every frame does.
      const int null = ::open("/dev/null", O_WRONLY);
      if (null >= 0) ::dup2(null, STDERR_FILENO);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", size.c_str(), "+bs", "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (number.empty()) return;
    display_ = ":" + number;
    ::setenv("DISPLAY", display_.c_str(), 1);
  }
  ~PrivateScreen() {
    if (old_display_) {
      ::setenv("DISPLAY", old_display_->c_str(), 1);
    } else {
      ::unsetenv("DISPLAY");
    }
    if (server_ > 0) {
      ::kill(server_, SIGTERM);
      ::waitpid(server_, nullptr, 0);
    }
  }
  bool ok() const { return !display_.empty(); }

 private:
  std::optional<std::string> old_display_;
  std::string display_;
  pid_t server_ = -1;
};

config::Config shipped_settings() {
  auto parsed = config::parse_config(program::read_text(std::string(VORLINK_SOURCE_DIR) + "/resources/config.json"));
  EXPECT_TRUE(parsed.ok());
  return parsed.ok() ? parsed.value() : config::Config{};
}

std::vector<ChoiceCard> cards_of(const program::ProgramFolder& folder) {
  auto db = matcher::AugmentDatabase::load((folder.root() / "data" / "augments.json").string(),
                                           (folder.root() / "data" / "stats.json").string());
  std::vector<ChoiceCard> cards;
  EXPECT_TRUE(db.ok()) << (db.ok() ? "" : db.error());
  if (!db.ok()) return cards;
  for (const auto& [id, meta] : db->augments) cards.push_back({meta.name, meta.desc});
  return cards;
}

// The game: a full-screen window titled as the game's, in front, showing a picture.
class GameScreen {
 public:
  GameScreen(int w, int h) : w_(w), h_(h) {
    window_.emplace(0, 0, w, h, "League of Legends (TM) Client");
    // The program's windows come and go while they are looked at; such errors are expected.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    display_ = XOpenDisplay(nullptr);
    XSetWindowAttributes keep{};
    keep.backing_store = Always;
    XChangeWindowAttributes(window_->display(), window_->window(), CWBackingStore, &keep);
    show_nothing();
    bring_to_front();
  }

  // The game in front again, as after the user clicks into it.
  void bring_to_front() {
    XRaiseWindow(window_->display(), window_->window());
    window_->focus();
  }

  // The game's process ends and its window with it.
  void close() { window_.reset(); }

  // Whether a top-level window of this title is on screen.
  bool window_shown(const std::string& title) {
    Window root_return = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    bool found = false;
    const Atom name = XInternAtom(display_, "_NET_WM_NAME", False);
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root_return, &parent, &children, &count)) return false;
    for (unsigned i = 0; i < count && !found; ++i) {
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(display_, children[i], &attributes) || attributes.map_state != IsViewable) continue;
      Atom type = 0;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(display_, children[i], name, 0, 256, False, AnyPropertyType, &type, &format, &items,
                             &after, &data) == Success &&
          data != nullptr) {
        found = std::string(reinterpret_cast<char*>(data), items) == title;
        XFree(data);
      }
    }
    if (children) XFree(children);
    return found;
  }
  ~GameScreen() {
    if (display_) XCloseDisplay(display_);
  }

  void show(const capture::CapturedImage& picture) {
    shown_ = picture;
    window_->paint(picture);
  }
  void show_nothing() { show(test_cards::render_choice(w_, h_, {}, {}, {})); }

  // How many pixels of the area differ between the root window and the picture shown.
  int differing(const ScreenRect& area) {
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), area.x, area.y, static_cast<unsigned>(area.w),
                              static_cast<unsigned>(area.h), AllPlanes, ZPixmap);
    if (image == nullptr) return -1;
    int n = 0;
    for (int y = 0; y < area.h; ++y) {
      for (int x = 0; x < area.w; ++x) {
        const unsigned long pixel = XGetPixel(image, x, y) & 0xFFFFFF;
        const uint8_t* p = shown_.data.data() + (static_cast<size_t>(area.y + y) * shown_.width + area.x + x) * 4;
        const unsigned long expected = (static_cast<unsigned long>(p[2]) << 16) | (p[1] << 8) | p[0];
        n += pixel != expected;
      }
    }
    XDestroyImage(image);
    return n;
  }
  // The pixels of the area on the root window.
  std::vector<unsigned long> pixels(const ScreenRect& area) {
    std::vector<unsigned long> out;
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), area.x, area.y, static_cast<unsigned>(area.w),
                              static_cast<unsigned>(area.h), AllPlanes, ZPixmap);
    if (image == nullptr) return out;
    for (int y = 0; y < area.h; ++y) {
      for (int x = 0; x < area.w; ++x) out.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
    }
    XDestroyImage(image);
    return out;
  }

  // A click as a hand makes it: the button stays down for a moment, long
  // enough for the program's 25 ms button watch to see it.
  void click(int x, int y) {
    XTestFakeMotionEvent(display_, -1, x, y, 0);
    XTestFakeButtonEvent(display_, 1, True, 0);
    XSync(display_, False);
    std::this_thread::sleep_for(300ms);
    XTestFakeButtonEvent(display_, 1, False, 0);
    XSync(display_, False);
  }

 private:
  int w_, h_;
  std::optional<test_x11::TestWindow> window_;
  Display* display_ = nullptr;
  capture::CapturedImage shown_;
};

// Inside the badge over a card: the middle half of the card's width, from
// just below the badge's top edge.
ScreenRect badge_area(const ScreenRect& card, int screen_h, float badge_y_offset_ratio) {
  const int dy = static_cast<int>(std::lround(static_cast<double>(screen_h) * badge_y_offset_ratio));
  const int unit = std::max(1, screen_h / 1080);
  return {card.x + card.w / 4, card.y + dy + 6 * unit, card.w / 2, 24 * unit};
}

// The n-th (1-based) line of helper.log that contains `text`, once there is one.
std::optional<std::string> nth_log_line(const program::RunningProgram& vorlink, const std::string& text, size_t n,
                                        std::chrono::milliseconds limit = 20s) {
  std::optional<std::string> found;
  program::wait_until(
      [&] {
        const std::string log = vorlink.log_text();
        size_t seen = 0, start = 0;
        while (start < log.size()) {
          size_t end = log.find('\n', start);
          if (end == std::string::npos) end = log.size();
          const std::string line = log.substr(start, end - start);
          if (line.find(text) != std::string::npos && ++seen == n) {
            found = line;
            return true;
          }
          start = end + 1;
        }
        return false;
      },
      limit);
  return found;
}

struct ProgramRun {
  std::unique_ptr<PrivateScreen> screen;
  std::unique_ptr<program::ProgramScene> scene;
  std::unique_ptr<GameScreen> game;
  std::unique_ptr<program::RunningProgram> vorlink;
  std::vector<ChoiceCard> cards;
};

// The program started on a w x h screen, in a running game, with the game
// window in front.
void start_in_game(ProgramRun& run, int w, int h) {
  run.screen = std::make_unique<PrivateScreen>(w, h);
  ASSERT_TRUE(run.screen->ok()) << "no virtual X server of " << w << "x" << h;
  run.scene = std::make_unique<program::ProgramScene>();
  run.cards = cards_of(run.scene->folder);
  ASSERT_GE(run.cards.size(), 20u);
  run.game = std::make_unique<GameScreen>(w, h);
  run.vorlink = run.scene->start();
  ASSERT_TRUE(run.vorlink->started());
  // The main window shows itself once after the start; the player then goes back to the game.
  EXPECT_TRUE(program::wait_until([&] { return run.game->window_shown("沃林托维助手"); }, 20s));
  run.game->bring_to_front();
  const auto summary = run.vorlink->wait_log("软件启动成功 | ");
  ASSERT_TRUE(summary.has_value()) << run.vorlink->log_text() << run.vorlink->stderr_text();
  EXPECT_NE(summary->find(" | " + std::to_string(w) + "x" + std::to_string(h) + " | "), std::string::npos)
      << *summary;
  EXPECT_EQ(summary->find("[降级运行]"), std::string::npos);
  run.scene->start_game();
  ASSERT_TRUE(run.vorlink->wait_log("[对局开始] 模式=")) << run.vorlink->log_text();
}

// The names a "[弹出沃林(n卡)] champion [...]" or "[沃林刷新] [...]" line lists.
std::vector<std::string> listed_names(const std::string& line) {
  std::vector<std::string> names;
  size_t at = line.find(" [\"");
  while (at != std::string::npos) {
    const size_t start = line.find('"', at) + 1;
    size_t end = start;
    while (end < line.size() && line[end] != '"' && line[end] != '(') ++end;
    names.push_back(line.substr(start, end - start));
    at = line.find(", \"", end);
    if (at != std::string::npos) at += 1;
  }
  return names;
}

TEST(InGameProgram, BadgesCoverTheRecognisedCardsAtEveryScreenSizeFaceAndBackdrop) {
  const config::Config settings = shipped_settings();
  struct Size {
    int w, h;
  };
  int drawn = 0, named = 0;
  std::vector<std::string> wrong;
  size_t next = 0;
  for (const Size size : {Size{1600, 900}, Size{1920, 1080}, Size{2560, 1440}, Size{3840, 2160}}) {
    SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
    ProgramRun run;
    // Every card of the sample data at four sizes, two faces and two
    // backdrops: with the shipped descriptions some weak title readings are
    // matched by a description that differs from another only in its numbers.
    start_in_game(run, size.w, size.h);
    if (HasFatalFailure()) return;
    const auto& cards = run.cards;
    size_t choices = 0;
    for (const Face face : {Face::Sans, Face::Serif}) {
      for (const Backdrop backdrop : {Backdrop::Plain, Backdrop::Busy}) {
        for (const bool four : {true, false}) {
          SCOPED_TRACE(std::string(test_cards::face_name(face)) + (backdrop == Backdrop::Busy ? " busy" : " plain") +
                       (four ? " four cards" : " three cards"));
          const auto rects = test_cards::layout_rects(four ? settings.card_regions_4 : settings.card_regions,
                                                      size.w, size.h);
          std::vector<ChoiceCard> shown;
          for (size_t slot = 0; slot < rects.size(); ++slot) shown.push_back(cards[next++ % cards.size()]);
          run.game->show(test_cards::render_choice(size.w, size.h, rects, shown, {face, backdrop}));
          ++choices;
          const auto line = nth_log_line(*run.vorlink, "[弹出沃林(", choices);
          ASSERT_TRUE(line.has_value()) << run.vorlink->log_text();
          EXPECT_NE(line->find("[弹出沃林(" + std::to_string(rects.size()) + "卡)] "), std::string::npos) << *line;
          const auto names = listed_names(*line);
          for (size_t slot = 0; slot < rects.size(); ++slot) {
            ++drawn;
            const bool is_named = std::find(names.begin(), names.end(), shown[slot].title) != names.end();
            named += is_named;
            // A badge over every named card, none over the others.
            const ScreenRect area = badge_area(rects[slot], size.h, settings.badge_y_offset_ratio);
            int differing = 0;
            program::wait_until([&] { return (differing = run.game->differing(area)) * 2 > area.w * area.h; },
                                is_named ? 5s : 0ms);
            EXPECT_EQ(differing * 2 > area.w * area.h, is_named) << shown[slot].title << " in " << *line;
          }
          for (const auto& name : names) {
            if (std::none_of(shown.begin(), shown.end(), [&](const ChoiceCard& c) { return c.title == name; })) {
              wrong.push_back(name + " in " + *line);
            }
          }
          // The choice closes: the badges go.
          run.game->show_nothing();
          ASSERT_TRUE(nth_log_line(*run.vorlink, "[弹窗关闭] 隐藏悬浮窗", choices)) << run.vorlink->log_text();
          const ScreenRect first = badge_area(rects[0], size.h, settings.badge_y_offset_ratio);
          EXPECT_TRUE(program::wait_until([&] { return run.game->differing(first) == 0; }, 5s));
        }
      }
    }
    EXPECT_TRUE(run.vorlink->running());
  }
  std::printf("cards drawn: %d, named in the accept lines: %d\n", drawn, named);
  EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
  // As the recognition itself: nearly every card at the first look (see the OCR accuracy test).
  EXPECT_GE(named * 100, drawn * 95);
}

std::vector<std::string> titles_of(const std::vector<ChoiceCard>& cards) {
  std::vector<std::string> titles;
  for (const auto& card : cards) titles.push_back(card.title);
  return titles;
}

size_t count_lines(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// Waits for the status the panel reports to contain every one of `parts`.
bool status_shows(const std::vector<std::string>& parts, std::chrono::milliseconds limit, std::string& status) {
  return program::wait_until(
      [&] {
        status = program::panel_get("/api/status").body;
        return std::all_of(parts.begin(), parts.end(),
                           [&](const std::string& part) { return status.find(part) != std::string::npos; });
      },
      limit);
}

// At 1920x1080 and 2560x1440, with the settings a user gets: a four-card
// choice, left alone for a while and then its second card rerolled, and a
// three-card choice. With `click` the user takes the second card of each, the
// choices close, and the game ends; without, the four-card choice goes
// unpicked and the game ends while the three-card one is shown.
void watch_choices(bool click) {
  const config::Config settings = shipped_settings();
  struct Size {
    int w, h;
  };
  for (const Size size : {Size{1920, 1080}, Size{2560, 1440}}) {
    SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
    ProgramRun run;
    start_in_game(run, size.w, size.h);
    if (::testing::Test::HasFatalFailure()) return;
    const auto& cards = run.cards;
    size_t choices = 0;
    std::vector<std::string> picked;
    for (const bool four : {true, false}) {
      SCOPED_TRACE(four ? "four cards" : "three cards");
      const auto rects =
          test_cards::layout_rects(four ? settings.card_regions_4 : settings.card_regions, size.w, size.h);
      std::vector<ChoiceCard> shown(cards.begin() + (four ? 0 : 4), cards.begin() + (four ? 4 : 7));
      run.game->show(test_cards::render_choice(size.w, size.h, rects, shown, {}));
      ++choices;
      const auto line = nth_log_line(*run.vorlink, "[弹出沃林(", choices);
      ASSERT_TRUE(line.has_value()) << run.vorlink->log_text();
      EXPECT_NE(line->find("[弹出沃林(" + std::to_string(rects.size()) + "卡)] "), std::string::npos) << *line;
      EXPECT_EQ(listed_names(*line), titles_of(shown)) << *line;
      const ScreenRect second = badge_area(rects[1], size.h, settings.badge_y_offset_ratio);
      const ScreenRect first = badge_area(rects[0], size.h, settings.badge_y_offset_ratio);
      ASSERT_TRUE(program::wait_until([&] { return run.game->differing(second) * 2 > second.w * second.h; }, 5s));
      // The badges as they stand once the overlay has finished painting.
      std::vector<unsigned long> second_before, first_before;
      program::wait_until(
          [&] {
            auto now_second = run.game->pixels(second), now_first = run.game->pixels(first);
            const bool steady = now_second == second_before && now_first == first_before;
            second_before = std::move(now_second), first_before = std::move(now_first);
            return steady;
          },
          5s);

      if (four) {
        // The same picture for a while: the cards are not read as changed (the
        // badges above them are not part of what is read).
        std::this_thread::sleep_for(5s);
        EXPECT_EQ(count_lines(run.vorlink->log_text(), "[沃林刷新]"), 0u) << run.vorlink->log_text();

        // A reroll of the second card: followed at once, its badge drawn again for the new offer.
        shown[1] = cards[10];
        const auto rerolled_at = std::chrono::steady_clock::now();
        run.game->show(test_cards::render_choice(size.w, size.h, rects, shown, {}));
        const auto refresh = run.vorlink->wait_log("[沃林刷新] ", 20s);
        const auto followed_after = std::chrono::steady_clock::now() - rerolled_at;
        ASSERT_TRUE(refresh.has_value()) << run.vorlink->log_text();
        std::printf("reroll followed after %lld ms\n",
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(followed_after).count()));
        EXPECT_LE(followed_after, 1s) << std::chrono::duration_cast<std::chrono::milliseconds>(followed_after).count()
                                      << " ms";
        EXPECT_EQ(listed_names(*refresh), titles_of(shown)) << *refresh;
        EXPECT_TRUE(program::wait_until([&] { return run.game->pixels(second) != second_before; }, 5s));
        EXPECT_TRUE(program::wait_until([&] { return run.game->pixels(first) == first_before; }, 5s))
            << "the first card's badge stays as it was";
      }

      if (!click) {
        if (!four) break;  // the game ends while this choice is shown
        // The choice goes without a click: nothing is recorded.
        run.game->show_nothing();
        EXPECT_TRUE(nth_log_line(*run.vorlink, "[弹窗关闭] 隐藏悬浮窗", choices)) << run.vorlink->log_text();
        EXPECT_TRUE(program::wait_until([&] { return run.game->differing(second) == 0; }, 5s)) << "the badges go";
        EXPECT_EQ(run.vorlink->log_text().find("[已选沃林]"), std::string::npos);
        continue;
      }
      // The user takes the second card; the game then shows no choice.
      run.game->click(rects[1].x + rects[1].w / 2, rects[1].y + rects[1].h / 2);
      std::this_thread::sleep_for(std::chrono::milliseconds(settings.poll_shown_ms * 2));
      run.game->show_nothing();
      const auto recorded = nth_log_line(*run.vorlink, "[已选沃林] 自动记录: ", choices);
      ASSERT_TRUE(recorded.has_value()) << run.vorlink->log_text();
      EXPECT_NE(recorded->find("[已选沃林] 自动记录: " + shown[1].title + " → Tab 联动出装已更新"), std::string::npos)
          << *recorded;
      picked.push_back(shown[1].title);
      std::string status;
      std::string expected = "\"picked_augments\":[";
      for (size_t i = 0; i < picked.size(); ++i) expected += (i ? ",\"" : "\"") + picked[i] + "\"";
      expected += "]";
      EXPECT_TRUE(status_shows({expected}, 10s, status)) << status;
      EXPECT_TRUE(nth_log_line(*run.vorlink, "[弹窗关闭] 隐藏悬浮窗", choices));
    }
    // The game ends and its window closes: the program is back to waiting,
    // with nothing of ours left on the desktop.
    const auto ended_at = std::chrono::steady_clock::now();
    run.scene->end_game();
    run.game->close();
    const auto idle = run.vorlink->wait_log("[对局结束] 返回待机", 30s);
    const auto idle_after = std::chrono::steady_clock::now() - ended_at;
    ASSERT_TRUE(idle.has_value()) << run.vorlink->log_text();
    std::printf("idle %lld ms after the game ended\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(idle_after).count()));
    if (!click) {
      // The choice on screen goes with the game, and the game's end is seen at once.
      EXPECT_LE(idle_after, 4s) << std::chrono::duration_cast<std::chrono::milliseconds>(idle_after).count()
                                << " ms";
    }
    std::string status;
    EXPECT_TRUE(status_shows({R"("status_text":"待机中")", R"("picked_augments":[])"}, 10s, status)) << status;
    EXPECT_TRUE(program::wait_until([&] { return !run.game->window_shown("VorlinkTolvyOverlay"); }, 2s))
        << "the badges stay on the desktop";
  }
}

TEST(InGameProgram, ARerollIsFollowedAndAChoiceShownWhenTheGameEndsGoesWithIt) { watch_choices(false); }

TEST(InGameProgram, AClickedCardIsRecordedWhenTheChoiceCloses) { watch_choices(true); }

}  // namespace
