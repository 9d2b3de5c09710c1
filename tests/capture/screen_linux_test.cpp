// Screen copies on X11 that only the Linux form has: the shared-memory
// segment, X errors, 16-bit screens, and the copies from the game's own
// window while a game is followed.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <optional>
#include <string_view>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "capture/capture.h"
#include "capture/screen.h"
#include "capture/test_pattern.h"
#include "capture/x11_linux.h"
#include "capture/test_window_linux.h"
#include <X11/extensions/Xcomposite.h>

extern char** environ;

namespace capture {
namespace {

class X11ScreenCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X display";
  }
};

TEST_F(X11ScreenCapture, RepeatedCapturesOfGrowingSizesStayCorrect) {
  // The shared-memory segment is reused and grown between calls.
  const CapturedImage painted = pattern(200, 100);
  test_x11::TestWindow window(600, 400, 200, 100);
  window.paint(painted);
  for (auto [w, h] : {std::pair{20, 10}, std::pair{200, 100}, std::pair{80, 40}, std::pair{200, 90}}) {
    const auto got = capture_rect({600, 400, w, h});
    ASSERT_TRUE(got.ok()) << got.error();
    expect_region(*got, 0, 0, painted, 0, 0, got->width, got->height);
  }
}

TEST_F(X11ScreenCapture, XErrorsOnOurConnectionsDoNotEndTheProcess) {
  Display* display = x11::thread_display();
  ASSERT_NE(display, nullptr);
  const Window bogus = 0x7fffff0;
  {
    x11::ErrorTrap trap(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, bogus, &attributes);
    EXPECT_TRUE(trap.failed());
  }
  {
    x11::ErrorTrap trap(display);
    EXPECT_FALSE(trap.failed());
  }
  // Untrapped: dropped, and the connection keeps working.
  XMapWindow(display, bogus);
  XSync(display, False);
  EXPECT_TRUE(capture_rect({0, 0, 4, 4}).ok());
}

// A private X server: a 16-bit screen, for the pixel conversion that a
// 24-bit screen never needs, or one without an extension.
class PrivateServer {
 public:
  explicit PrivateServer(const std::string& screen = "320x240x16", const std::string& without_extension = "") {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fd_text = std::to_string(fds[1]);
    std::vector<const char*> argv = {"Xvfb", "-displayfd", fd_text.c_str(), "-screen", "0", screen.c_str(),
                                     "-nolisten", "tcp"};
    if (!without_extension.empty()) {
      argv.push_back("-extension");
      argv.push_back(without_extension.c_str());
    }
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, const_cast<char**>(argv.data()), environ) != 0) {
      pid_ = -1;
    }
    close(fds[1]);
    char buffer[16] = {};
    const ssize_t n = pid_ > 0 ? read(fds[0], buffer, sizeof buffer - 1) : 0;
    close(fds[0]);
    if (n > 0) display_ = ":" + std::to_string(std::atoi(buffer));
  }
  ~PrivateServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

TEST_F(X11ScreenCapture, SixteenBitScreenIsWidenedToEightBitChannels) {
  PrivateServer server;
  if (server.display().empty()) GTEST_SKIP() << "Xvfb could not be started";
  const std::string saved = std::getenv("DISPLAY");
  setenv("DISPLAY", server.display().c_str(), 1);

  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(DefaultDepth(d, DefaultScreen(d)), 16);
  const Window root = DefaultRootWindow(d);
  GC gc = XCreateGC(d, root, 0, nullptr);
  // 5-6-5 pixels: red 31 of 31, green 32 of 63, blue 1 of 31; then pure blue.
  XSetForeground(d, gc, (31ul << 11) | (32ul << 5) | 1ul);
  XFillRectangle(d, root, gc, 10, 10, 4, 2);
  XSetForeground(d, gc, 31ul);
  XFillRectangle(d, root, gc, 14, 10, 4, 2);
  XSync(d, False);

  // A fresh thread opens its own connection to the private server.
  base::Result<CapturedImage> got = base::err("not run");
  std::thread([&] { got = capture_rect({10, 10, 8, 2}); }).join();
  setenv("DISPLAY", saved.c_str(), 1);
  XFreeGC(d, gc);
  XCloseDisplay(d);

  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ(bgr(*got, 0, 0), (std::array<uint8_t, 3>{255 * 1 / 31, 255 * 32 / 63, 255}));
  EXPECT_EQ(bgr(*got, 3, 1), (std::array<uint8_t, 3>{255 * 1 / 31, 255 * 32 / 63, 255}));
  EXPECT_EQ(bgr(*got, 4, 0), (std::array<uint8_t, 3>{255, 0, 0}));
  EXPECT_EQ(bgr(*got, 7, 1), (std::array<uint8_t, 3>{255, 0, 0}));
}

constexpr std::string_view kGameTitle = "Game Under Test";

// The game followed while this lives, as the worker does from a game's start to its end.
struct FollowedGame {
  FollowedGame() : notice(follow_game_window([](std::string_view title) { return title == kGameTitle; })) {}
  ~FollowedGame() { stop_following_game_window(); }
  std::optional<std::string> notice;
};

// Whether a window is redirected: only then can another client name its pixmap.
bool redirected(Window window) {
  x11::Connection connection;
  x11::ErrorTrap trap(connection.get());
  const Pixmap pixmap = XCompositeNameWindowPixmap(connection.get(), window);
  if (trap.failed()) return false;
  XFreePixmap(connection.get(), pixmap);
  return true;
}

CapturedImage plain(int width, int height, uint8_t grey) {
  return {std::vector<uint8_t>(static_cast<size_t>(width) * height * 4, grey), width, height};
}

// The game's window with something of ours above part of it.
struct GameUnderOverlay {
  CapturedImage picture = pattern(200, 100);
  test_x11::TestWindow game{600, 400, 200, 100, std::string(kGameTitle)};
  std::optional<test_x11::TestWindow> overlay;

  GameUnderOverlay() { game.paint(picture); }
  void show_overlay() {
    overlay.emplace(650, 420, 60, 40);
    overlay->paint(plain(60, 40, 255));
  }
};

TEST_F(X11ScreenCapture, AFollowedGameWindowIsReadWithoutWhatLiesAboveIt) {
  GameUnderOverlay scene;
  FollowedGame followed;
  EXPECT_FALSE(followed.notice.has_value());
  EXPECT_TRUE(redirected(scene.game.window()));
  scene.show_overlay();

  auto got = capture_rect({600, 400, 200, 100});
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_TRUE(same_colours(*got, scene.picture)) << "the overlay's pixels were read";

  // Painted again under the overlay: the new picture is read.
  CapturedImage second = pattern(200, 100);
  for (auto& b : second.data) b = static_cast<uint8_t>(b + 77);
  scene.game.paint(second);
  got = capture_rect({600, 400, 200, 100});
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_TRUE(same_colours(*got, second));

  // Reaching past the window's corner: black beyond it, whatever the screen shows there.
  got = capture_rect({560, 380, 100, 50});
  ASSERT_TRUE(got.ok()) << got.error();
  expect_region(*got, 40, 20, second, 0, 0, 60, 30);
  expect_black(*got, 0, 0, 40, 50);
  expect_black(*got, 0, 0, 100, 20);
}

TEST_F(X11ScreenCapture, UnfollowedTheScreenIsReadAndTheGameWindowLeftAsItWas) {
  GameUnderOverlay scene;
  EXPECT_FALSE(redirected(scene.game.window()));
  { FollowedGame followed; }
  EXPECT_FALSE(redirected(scene.game.window())) << "still redirected after the game";

  scene.show_overlay();
  const auto got = capture_rect({600, 400, 200, 100});
  ASSERT_TRUE(got.ok()) << got.error();
  // The screen as it stands: the overlay's white over the game.
  EXPECT_EQ(bgr(*got, 60, 30), (std::array<uint8_t, 3>{255, 255, 255}));
  expect_region(*got, 0, 0, scene.picture, 0, 0, 200, 20);
}

TEST_F(X11ScreenCapture, AGameWindowMovedResizedOrShownAgainIsStillReadFromItsOwnContents) {
  GameUnderOverlay scene;
  FollowedGame followed;
  scene.show_overlay();
  ASSERT_TRUE(capture_rect({600, 400, 200, 100}).ok());

  Display* d = scene.game.display();
  // Moved and made larger: the old pixmap has the old size and is named again.
  XMoveResizeWindow(d, scene.game.window(), 620, 410, 240, 120);
  XSync(d, False);
  const CapturedImage larger = pattern(240, 120);
  scene.game.paint(larger);
  auto got = capture_rect({620, 410, 240, 120});
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_TRUE(same_colours(*got, larger));

  // Hidden: nothing of the game to read, and never the overlay in its stead.
  XUnmapWindow(d, scene.game.window());
  XSync(d, False);
  got = capture_rect({620, 410, 240, 120});
  ASSERT_TRUE(got.ok()) << got.error();
  expect_black(*got, 0, 0, 240, 120);
  // Shown again and painted anew.
  XMapWindow(d, scene.game.window());
  XSync(d, False);
  const CapturedImage grey = plain(240, 120, 90);
  scene.game.paint(grey);
  scene.overlay->paint(plain(60, 40, 255));
  got = capture_rect({620, 410, 240, 120});
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_TRUE(same_colours(*got, grey));
}

TEST_F(X11ScreenCapture, AGameWindowShownLaterInsideAFrameIsFoundAndReadInItsOwnCoordinates) {
  FollowedGame followed;
  // A window manager's frame, untitled, with the titled game 10 pixels in and 20 down.
  test_x11::TestWindow frame(300, 200, 220, 140);
  Display* d = frame.display();
  const Window game = XCreateSimpleWindow(d, frame.window(), 10, 20, 200, 100, 0, 0, 0);
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  XChangeProperty(d, game, XInternAtom(d, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(kGameTitle.data()), static_cast<int>(kGameTitle.size()));
  XMapWindow(d, game);
  XSync(d, False);
  const CapturedImage picture = pattern(200, 100);
  auto paint = [&] {
    std::vector<uint8_t> copy = picture.data;
    XImage* image = XCreateImage(d, DefaultVisual(d, DefaultScreen(d)), 24, ZPixmap, 0,
                                 reinterpret_cast<char*>(copy.data()), 200, 100, 32, 200 * 4);
    image->byte_order = LSBFirst;
    GC gc = XCreateGC(d, game, 0, nullptr);
    XPutImage(d, game, gc, image, 0, 0, 0, 0, 200, 100);
    XFreeGC(d, gc);
    image->data = nullptr;
    XDestroyImage(image);
    XSync(d, False);
  };
  paint();
  test_x11::TestWindow overlay(330, 240, 50, 30);
  overlay.paint(plain(50, 30, 255));

  // Looked for again at most once a second.
  bool read = false;
  for (int i = 0; i < 40 && !read; ++i) {
    const auto got = capture_rect({310, 220, 200, 100});
    ASSERT_TRUE(got.ok()) << got.error();
    read = same_colours(*got, picture);
    if (!read) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      paint();  // a game paints every frame
    }
  }
  EXPECT_TRUE(read);
  EXPECT_TRUE(redirected(game));

  // The game's window closes (the game ends): what lies there is not read.
  XDestroyWindow(d, game);
  XSync(d, False);
  const auto got = capture_rect({310, 220, 200, 100});
  ASSERT_TRUE(got.ok()) << got.error();
  expect_black(*got, 0, 0, 200, 100);
}

TEST_F(X11ScreenCapture, WithoutCompositeTheScreenIsReadAndThatIsSaidOnce) {
  PrivateServer server("320x240x24", "Composite");
  if (server.display().empty()) GTEST_SKIP() << "Xvfb could not be started";
  const std::string saved = std::getenv("DISPLAY");
  setenv("DISPLAY", server.display().c_str(), 1);
  std::optional<std::string> first, second;
  base::Result<CapturedImage> got = base::err("not run");
  std::thread([&] {
    first = FollowedGame().notice;
    second = FollowedGame().notice;
    FollowedGame followed;
    got = capture_rect({0, 0, 8, 8});
  }).join();
  setenv("DISPLAY", saved.c_str(), 1);
  ASSERT_TRUE(first.has_value());
  EXPECT_NE(first->find("Composite"), std::string::npos) << *first;
  EXPECT_FALSE(second.has_value()) << *second;
  EXPECT_TRUE(got.ok()) << got.error();
}

}  // namespace
}  // namespace capture
