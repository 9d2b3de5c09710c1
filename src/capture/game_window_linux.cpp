// While a game runs the screen copies come from the game's top-level window
// itself. Without a compositing manager a window draws straight onto the
// screen, under whatever lies above it; redirected automatically it keeps its
// contents in a pixmap of its own, which the server still copies onto the
// screen, so the player sees no difference. The redirection is held by the
// worker thread's connection: it ends when the game ends, or with the
// connection if the program goes away first.

#include "capture/screen.h"
// Xlib defines macros such as Bool and None: it comes after our own headers.
#include "capture/game_window_linux.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <utility>

#include "capture/x11_linux.h"

namespace capture {
namespace {

using Clock = std::chrono::steady_clock;

// How often a window that is not there yet is looked for.
constexpr std::chrono::milliseconds kSearchEvery{1000};

struct Followed {
  std::function<bool(std::string_view)> is_game_title;
  Display* display = nullptr;
  Clock::time_point next_search{};
  Window window = 0;
  bool seen = false;        // a window of the game was found during this game
  bool redirected = false;  // by us: a compositing manager may hold it already
  Pixmap pixmap = 0;
  Visual* visual = nullptr;
  int depth = 0;
  int width = 0, height = 0;
};

std::mutex g_mutex;
std::optional<Followed> g_followed;
std::atomic<bool> g_no_composite_said{false};

bool viewable(Display* display, Window window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable &&
         attributes.c_class == InputOutput;
}

// The topmost shown window titled as the game's: a child of the root, or a
// client one level inside a window manager's frame.
Window find_game_window(Display* display, const std::function<bool(std::string_view)>& is_game_title) {
  x11::ErrorTrap trap(display);  // windows may go while they are looked at
  Window root_return = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = count; i-- > 0 && found == 0;) {
    if (!viewable(display, children[i])) continue;
    if (is_game_title(x11::window_title(display, children[i]))) {
      found = children[i];
      break;
    }
    Window* inner = nullptr;
    unsigned inner_count = 0;
    if (XQueryTree(display, children[i], &root_return, &parent, &inner, &inner_count)) {
      for (unsigned j = inner_count; j-- > 0;) {
        if (viewable(display, inner[j]) && is_game_title(x11::window_title(display, inner[j]))) {
          found = inner[j];
          break;
        }
      }
      if (inner != nullptr) XFree(inner);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

void free_pixmap(Followed& followed) {
  if (followed.pixmap == 0) return;
  x11::ErrorTrap trap(followed.display);
  XFreePixmap(followed.display, followed.pixmap);
  followed.pixmap = 0;
}

void drain_events(Display* display, Window window) {
  XEvent event;
  while (XCheckWindowEvent(display, window, StructureNotifyMask, &event)) {
  }
}

// The window let go: its pixmap freed, our redirection and event selection undone.
void release_window(Followed& followed, bool window_exists) {
  free_pixmap(followed);
  if (window_exists && followed.window != 0) {
    x11::ErrorTrap trap(followed.display);
    if (followed.redirected) XCompositeUnredirectWindow(followed.display, followed.window, CompositeRedirectAutomatic);
    XSelectInput(followed.display, followed.window, NoEventMask);
    XSync(followed.display, False);
    drain_events(followed.display, followed.window);
  }
  followed.window = 0;
  followed.redirected = false;
}

void take_window(Followed& followed, Window window) {
  followed.window = window;
  followed.seen = true;
  x11::ErrorTrap trap(followed.display);
  XSelectInput(followed.display, window, StructureNotifyMask);
  XCompositeRedirectWindow(followed.display, window, CompositeRedirectAutomatic);
  // Refused when another client redirects it already (a compositing manager):
  // its pixmap can be named all the same.
  followed.redirected = !trap.failed();
}

// What happened to the window since the last copy: gone, hidden, shown again
// or resized, each of which leaves the named pixmap behind.
void follow_changes(Followed& followed) {
  XEvent event;
  while (XCheckWindowEvent(followed.display, followed.window, StructureNotifyMask, &event)) {
    switch (event.type) {
      case DestroyNotify:
        release_window(followed, false);
        return;
      case UnmapNotify:
      case MapNotify:
        free_pixmap(followed);
        break;
      case ConfigureNotify:
        if (event.xconfigure.width != followed.width || event.xconfigure.height != followed.height) {
          free_pixmap(followed);
        }
        break;
      default:
        break;
    }
  }
}

bool name_pixmap(Followed& followed) {
  x11::ErrorTrap trap(followed.display);
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(followed.display, followed.window, &attributes) || trap.failed()) {
    release_window(followed, false);
    return false;
  }
  if (attributes.map_state != IsViewable) return false;
  const Pixmap pixmap = XCompositeNameWindowPixmap(followed.display, followed.window);
  if (trap.failed()) return false;
  followed.pixmap = pixmap;
  followed.visual = attributes.visual;
  followed.depth = attributes.depth;
  followed.width = attributes.width;
  followed.height = attributes.height;
  return true;
}

bool has_composite(Display* display) {
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XCompositeQueryExtension(display, &event_base, &error_base)) return false;
  // Naming a window's pixmap came with version 0.2.
  return XCompositeQueryVersion(display, &major, &minor) && (major > 0 || minor >= 2);
}

// The window found (looked for at most once a second) and redirected, its
// pixmap named; false when there is none to read.
bool bring_up_to_date(Followed& followed) {
  if (followed.window != 0) follow_changes(followed);
  if (followed.window == 0) {
    const auto now = Clock::now();
    if (now < followed.next_search) return false;
    followed.next_search = now + kSearchEvery;
    const Window window = find_game_window(followed.display, followed.is_game_title);
    if (window == 0) return false;
    take_window(followed, window);
  }
  return followed.pixmap != 0 || name_pixmap(followed);
}

}  // namespace

std::optional<std::string> follow_game_window(std::function<bool(std::string_view)> is_game_title) {
  Display* display = x11::thread_display();
  if (display == nullptr) return std::nullopt;
  stop_following_game_window();
  if (!has_composite(display)) {
    if (g_no_composite_said.exchange(true)) return std::nullopt;
    return "[截屏] X 服务器没有 Composite 扩展：对局中仍复制整个屏幕，悬浮窗的徽章也在所读的画面里";
  }
  std::lock_guard lock(g_mutex);
  Followed followed;
  followed.is_game_title = std::move(is_game_title);
  followed.display = display;
  g_followed = std::move(followed);
  // Redirected now, while nothing of ours is shown over it yet.
  bring_up_to_date(*g_followed);
  return std::nullopt;
}

void stop_following_game_window() {
  std::lock_guard lock(g_mutex);
  if (!g_followed) return;
  release_window(*g_followed, true);
  g_followed.reset();
}

namespace x11 {

std::optional<Source> game_window_source(Display* display) {
  std::lock_guard lock(g_mutex);
  if (!g_followed || g_followed->display != display) return std::nullopt;
  Followed& followed = *g_followed;
  if (!bring_up_to_date(followed)) {
    // Once the game's window has been found, the screen is never read in its
    // stead: with the window hidden or closed (the game ending) only our own
    // badges would be left there to read.
    if (followed.seen) return Source{};
    return std::nullopt;
  }

  Source source{followed.pixmap, followed.visual, followed.depth, 0, 0, followed.width, followed.height};
  Window child = 0;
  ErrorTrap trap(display);
  if (!XTranslateCoordinates(display, followed.window, DefaultRootWindow(display), 0, 0, &source.x, &source.y,
                             &child) ||
      trap.failed()) {
    return Source{};  // gone this moment: its DestroyNotify comes with the next copy
  }
  return source;
}

void drop_game_window_pixmap() {
  std::lock_guard lock(g_mutex);
  if (g_followed) free_pixmap(*g_followed);
}

}  // namespace x11
}  // namespace capture
