// What it costs that the card copies read the game's own window: a
// full-screen game window repainting whole frames on an X server where no
// compositing manager runs, with the window as it is and redirected the way
// the program redirects it while a game runs (the server then paints the
// frame into the window's pixmap and copies it onto the screen); and the
// program's copy of four card titles from the screen and from that pixmap.
// A frame is one full-screen image put into the window and a round trip, so
// the server has painted it (and shown it) when the frame ends:
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/release/bench/capture/bench_capture
// Read both figures of a pair together and give the load average beside them.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "capture/capture.h"
#include "capture/screen.h"
// Xlib's macros must come after the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xcomposite.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include "capture/test_window_linux.h"

namespace {

constexpr std::string_view kGameTitle = "League of Legends (TM) Client";

// The game: a full-screen window and a frame to put into it, through shared
// memory (as fast as a client can hand the server a frame) or over the socket.
class Game {
 public:
  Game() : window_(0, 0, test_x11::screen_width(), screen_height(), std::string(kGameTitle)) {
    display_ = window_.display();
    width_ = test_x11::screen_width();
    height_ = screen_height();
    gc_ = XCreateGC(display_, window_.window(), 0, nullptr);
    Visual* visual = DefaultVisual(display_, DefaultScreen(display_));
    shm_image_ = XShmCreateImage(display_, visual, 24, ZPixmap, nullptr, &shm_, static_cast<unsigned>(width_),
                                 static_cast<unsigned>(height_));
    shm_.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(shm_image_->bytes_per_line) * height_, IPC_CREAT | 0600);
    shm_.shmaddr = shm_image_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
    shm_.readOnly = False;
    XShmAttach(display_, &shm_);
    XSync(display_, False);
    shmctl(shm_.shmid, IPC_RMID, nullptr);
    pixels_.resize(static_cast<size_t>(width_) * height_ * 4);
    fill(reinterpret_cast<uint8_t*>(shm_image_->data));
    fill(pixels_.data());
    socket_image_ = XCreateImage(display_, visual, 24, ZPixmap, 0, reinterpret_cast<char*>(pixels_.data()),
                                 static_cast<unsigned>(width_), static_cast<unsigned>(height_), 32, width_ * 4);
  }
  ~Game() {
    socket_image_->data = nullptr;
    XDestroyImage(socket_image_);
    XShmDetach(display_, &shm_);
    shm_image_->data = nullptr;
    XDestroyImage(shm_image_);
    shmdt(shm_.shmaddr);
    XFreeGC(display_, gc_);
  }

  // A whole frame put into the window (the server copies every pixel, whatever they are).
  void frame(bool through_shm) {
    if (through_shm) {
      XShmPutImage(display_, window_.window(), gc_, shm_image_, 0, 0, 0, 0, static_cast<unsigned>(width_),
                   static_cast<unsigned>(height_), False);
    } else {
      XPutImage(display_, window_.window(), gc_, socket_image_, 0, 0, 0, 0, static_cast<unsigned>(width_),
                static_cast<unsigned>(height_));
    }
    XSync(display_, False);
  }
  Window window() const { return window_.window(); }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  static int screen_height() {
    Display* d = XOpenDisplay(nullptr);
    const int h = DisplayHeight(d, DefaultScreen(d));
    XCloseDisplay(d);
    return h;
  }
  void fill(uint8_t* pixels) const {
    auto* words = reinterpret_cast<uint32_t*>(pixels);
    for (size_t i = 0, n = static_cast<size_t>(width_) * height_; i < n; ++i) {
      words[i] = static_cast<uint32_t>(i * 2654435761u) & 0xffffffu;
    }
  }

  test_x11::TestWindow window_;
  Display* display_ = nullptr;
  int width_ = 0, height_ = 0;
  GC gc_{};
  XShmSegmentInfo shm_{};
  XImage* shm_image_ = nullptr;
  XImage* socket_image_ = nullptr;
  std::vector<uint8_t> pixels_;
};

Game& game() {
  static Game instance;
  return instance;
}

// Whether the window is redirected: only then can another client name its pixmap.
bool redirected(Window window) {
  Display* d = XOpenDisplay(nullptr);
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  const Pixmap pixmap = XCompositeNameWindowPixmap(d, window);
  XSync(d, False);
  // A pixmap that was never made answers its query with an error.
  Window root = 0;
  int x = 0, y = 0;
  unsigned w = 0, h = 0, border = 0, depth = 0;
  const bool exists = XGetGeometry(d, pixmap, &root, &x, &y, &w, &h, &border, &depth) != 0;
  if (exists) XFreePixmap(d, pixmap);
  XCloseDisplay(d);
  return exists;
}

// The game's window followed (redirected), as from a game's start to its end, while this lives.
class Followed {
 public:
  Followed(benchmark::State& state, Window window) : on_(state.range(0) != 0) {
    if (on_) {
      if (auto notice = capture::follow_game_window([](std::string_view title) { return title == kGameTitle; })) {
        state.SkipWithError(notice->c_str());
      }
    }
    if (redirected(window) != on_) state.SkipWithError("the game's window is not as it should be");
  }
  ~Followed() {
    if (on_) capture::stop_following_game_window();
  }

 private:
  bool on_;
};

void run_frames(benchmark::State& state, bool through_shm) {
  Game& g = game();
  const Followed followed(state, g.window());
  for (auto _ : state) g.frame(through_shm);
  state.SetLabel(state.range(0) ? "redirected" : "as it is");
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_GameFrameThroughSharedMemory(benchmark::State& state) { run_frames(state, true); }
void BM_GameFrameOverTheSocket(benchmark::State& state) { run_frames(state, false); }

// The four title strips of a four-card choice (their share of the screen as
// the shipped card regions give them), copied as the card watch copies them.
void BM_FourTitleCopies(benchmark::State& state) {
  Game& g = game();
  g.frame(true);
  const Followed followed(state, g.window());
  std::vector<config::ScreenRect> rects;
  for (const double left : {0.115, 0.320, 0.526, 0.731}) {
    rects.push_back({static_cast<int32_t>(left * g.width()), static_cast<int32_t>(0.392 * g.height()),
                     static_cast<int32_t>(0.155 * g.width()), static_cast<int32_t>(0.044 * g.height())});
  }
  for (auto _ : state) {
    for (const auto& rect : rects) {
      auto image = capture::capture_rect(rect);
      if (!image.ok()) {
        state.SkipWithError(image.error().c_str());
        return;
      }
      benchmark::DoNotOptimize(image->data.data());
    }
  }
  state.SetLabel(state.range(0) ? "from the game's pixmap" : "from the screen");
}

BENCHMARK(BM_GameFrameThroughSharedMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GameFrameOverTheSocket)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FourTitleCopies)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("DISPLAY") == nullptr) {
    std::fprintf(stderr, "bench_capture needs an X display (run it under xvfb-run)\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
