// Screen copies on X11 that only the Linux form has: the shared-memory
// segment, X errors, 16-bit screens.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string>
#include <thread>

#include "capture/capture.h"
#include "capture/test_pattern.h"
#include "capture/x11_linux.h"
#include "capture/test_window_linux.h"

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

// A private X server with a 16-bit screen, for the pixel conversion that a
// 24-bit screen never needs.
class SixteenBitServer {
 public:
  SixteenBitServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fd_text = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd_text.c_str(), "-screen", "0", "320x240x16",
                          "-nolisten", "tcp", nullptr};
    if (posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
      pid_ = -1;
    }
    close(fds[1]);
    char buffer[16] = {};
    const ssize_t n = pid_ > 0 ? read(fds[0], buffer, sizeof buffer - 1) : 0;
    close(fds[0]);
    if (n > 0) display_ = ":" + std::to_string(std::atoi(buffer));
  }
  ~SixteenBitServer() {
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
  SixteenBitServer server;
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

}  // namespace
}  // namespace capture
