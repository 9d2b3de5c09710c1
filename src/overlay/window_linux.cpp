// The overlay window on X11: an override-redirect window over the whole
// screen, on the overlay thread with a display connection of its own. It
// never takes the focus (the window manager never sees it), takes no input
// (its input region is empty), raises itself again whenever another window
// is raised or mapped over it, and shows only what is not magenta: with a
// compositor through an alpha channel, without one through a shape mask.

#include <cairo.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/synchronized.h"
#include "overlay/cairo_renderer_linux.h"
#include "overlay/overlay_window.h"
#include "overlay/paint.h"

// Last: Xlib's macros (None, Bool, Status, ...) clash with names in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>

namespace overlay {

namespace {

constexpr const char* kWindowTitle = "VorlinkTolvyOverlay";
constexpr const char* kWindowClass = "VorlinkTolvyOverlayClass";

// X errors on the overlay's own connections are dropped; errors on any other
// connection go to whoever handled them before.
// The last error code seen on each overlay connection is kept for the
// checks made right after creating the window.
// Never destroyed: an overlay thread may still release its display while the
// process runs its static destructors.
using OverlayDisplays = base::Synchronized<std::map<Display*, int>>;  // display -> last error code
OverlayDisplays& overlay_displays() {
  static auto* displays = new OverlayDisplays;
  return *displays;
}
XErrorHandler g_previous_handler = nullptr;

int on_x_error(Display* display, XErrorEvent* event) {
  const bool ours = overlay_displays().with_lock([&](std::map<Display*, int>& last_error) {
    auto found = last_error.find(display);
    if (found == last_error.end()) return false;
    found->second = event->error_code;
    return true;
  });
  if (ours) return 0;
  return g_previous_handler ? g_previous_handler(display, event) : 0;
}

void adopt_display(Display* display) {
  static std::once_flag installed;
  std::call_once(installed, [] { g_previous_handler = XSetErrorHandler(on_x_error); });
  // A lost connection marks the display dead instead of exiting the process;
  // the loop then sees the hang-up and the overlay thread ends.
  XSetIOErrorExitHandler(display, [](Display*, void*) {}, nullptr);
  overlay_displays().with_lock([&](std::map<Display*, int>& last_error) { last_error[display] = Success; });
}

// Waits for the server to handle every request so far; the error text of the
// last one that failed, or nothing.
std::optional<std::string> sync_error(Display* display) {
  XSync(display, False);
  const int code = overlay_displays().with_lock(
      [&](std::map<Display*, int>& last_error) { return std::exchange(last_error[display], Success); });
  if (code == Success) return std::nullopt;
  char text[256] = {};
  XGetErrorText(display, code, text, sizeof text);
  return std::string(text);
}

void release_display(Display* display) {
  overlay_displays().with_lock([&](std::map<Display*, int>& last_error) { last_error.erase(display); });
  XCloseDisplay(display);
}

enum class Command { Show, Repaint, Hide, Close };

// The window as other threads see it: a queue of commands and an
// eventfd that wakes the overlay thread's loop.
class CommandQueue final : public OverlayWindow {
 public:
  CommandQueue() : wake_fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
  ~CommandQueue() override {
    if (wake_fd_ >= 0) ::close(wake_fd_);
  }
  bool usable() const { return wake_fd_ >= 0; }
  int wake_fd() const { return wake_fd_; }

  void show_no_activate() override { post(Command::Show); }
  void invalidate() override { post(Command::Repaint); }
  void hide() override { post(Command::Hide); }
  void close() override { post(Command::Close); }

  std::vector<Command> take() {
    uint64_t count = 0;
    [[maybe_unused]] ssize_t n = ::read(wake_fd_, &count, sizeof count);
    std::lock_guard lock(mutex_);
    return std::exchange(pending_, {});
  }

  // After this every command is dropped: the window is gone.
  void shut() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    pending_.clear();
  }

 private:
  void post(Command command) {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return;
      pending_.push_back(command);
    }
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_fd_, &one, sizeof one);
  }

  int wake_fd_;
  std::mutex mutex_;
  std::vector<Command> pending_;
  bool closed_ = false;
};

bool compositor_running(Display* display, int screen) {
  const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
  const Atom selection = XInternAtom(display, name.c_str(), False);
  return XGetSelectionOwner(display, selection) != None;
}

// Copies a cairo image (32-bit, blue green red alpha in memory) into a window
// of the same pixel layout.
void put_image(Display* display, Window window, GC gc, Visual* visual, int depth, cairo_surface_t* image) {
  const int width = cairo_image_surface_get_width(image);
  const int height = cairo_image_surface_get_height(image);
  XImage* ximage = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                                reinterpret_cast<char*>(cairo_image_surface_get_data(image)),
                                static_cast<unsigned>(width), static_cast<unsigned>(height), 32,
                                cairo_image_surface_get_stride(image));
  if (!ximage) return;
  XPutImage(display, window, gc, ximage, 0, 0, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
  ximage->data = nullptr;  // owned by cairo
  XDestroyImage(ximage);
}

// A 1-bit mask of the pixels that are not the key colour.
Pixmap visible_mask(Display* display, Window window, cairo_surface_t* image) {
  const int width = cairo_image_surface_get_width(image);
  const int height = cairo_image_surface_get_height(image);
  const int stride = cairo_image_surface_get_stride(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  const int row_bytes = (width + 7) / 8;
  std::vector<char> bits(static_cast<size_t>(row_bytes) * static_cast<size_t>(height), 0);
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
    char* out = bits.data() + static_cast<ptrdiff_t>(y) * row_bytes;
    for (int x = 0; x < width; ++x) {
      if ((row[x] & 0x00FFFFFFu) != 0x00FF00FFu) out[x / 8] = static_cast<char>(out[x / 8] | (1 << (x % 8)));
    }
  }
  return XCreateBitmapFromData(display, window, bits.data(), static_cast<unsigned>(width),
                               static_cast<unsigned>(height));
}

class X11Overlay {
 public:
  X11Overlay(Display* display, std::shared_ptr<SharedOverlayState> state, std::shared_ptr<CommandQueue> queue)
      : display_(display), state_(std::move(state)), queue_(std::move(queue)) {}

  ~X11Overlay() {
    if (gc_) XFreeGC(display_, gc_);
    if (window_) XDestroyWindow(display_, window_);
    if (colormap_) XFreeColormap(display_, colormap_);
    XSync(display_, False);
  }

  base::Result<void> create() {
    const int screen = DefaultScreen(display_);
    root_ = RootWindow(display_, screen);
    const Window root = root_;
    size_ = Size{std::max(DisplayWidth(display_, screen), 1), std::max(DisplayHeight(display_, screen), 1)};

    int event_base = 0;
    int error_base = 0;
    if (!XShapeQueryExtension(display_, &event_base, &error_base) ||
        !XFixesQueryExtension(display_, &event_base, &error_base)) {
      return base::err("XCreateWindow 失败: X 服务器缺少 SHAPE 或 XFIXES 扩展");
    }
    int fixes_major = 2;
    int fixes_minor = 0;
    XFixesQueryVersion(display_, &fixes_major, &fixes_minor);
    if (fixes_major < 2) return base::err("XCreateWindow 失败: XFIXES 版本过低");

    XVisualInfo argb{};
    alpha_ = compositor_running(display_, screen) &&
             XMatchVisualInfo(display_, screen, 32, TrueColor, &argb) != 0;
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.event_mask = ExposureMask | StructureNotifyMask;
    attributes.border_pixel = 0;
    attributes.background_pixel = 0;
    unsigned long mask = CWOverrideRedirect | CWEventMask | CWBorderPixel | CWBackPixel;
    if (alpha_) {
      visual_ = argb.visual;
      depth_ = 32;
      colormap_ = XCreateColormap(display_, root, visual_, AllocNone);
      attributes.colormap = colormap_;
      mask |= CWColormap;
    } else {
      visual_ = DefaultVisual(display_, screen);
      depth_ = DefaultDepth(display_, screen);
      XVisualInfo wanted{};
      wanted.visualid = XVisualIDFromVisual(visual_);
      int count = 0;
      XVisualInfo* info = XGetVisualInfo(display_, VisualIDMask, &wanted, &count);
      const bool bgr = info && count > 0 && info->red_mask == 0xFF0000 && info->green_mask == 0xFF00 &&
                       info->blue_mask == 0xFF && depth_ >= 24;
      if (info) XFree(info);
      if (!bgr) return base::err("XCreateWindow 失败: 屏幕不是 24 位真彩色");
    }

    window_ = XCreateWindow(display_, root, 0, 0, static_cast<unsigned>(size_.width),
                            static_cast<unsigned>(size_.height), 0, depth_, InputOutput, visual_, mask, &attributes);
    if (auto failed = sync_error(display_); failed || !window_) {
      window_ = 0;
      return base::err("XCreateWindow 失败: " + failed.value_or("无法创建悬浮窗"));
    }
    name_window();
    pass_input_through();
    clear_shape();
    gc_ = XCreateGC(display_, window_, 0, nullptr);
    // Stacking changes of the other top-level windows, to stay above them.
    XSelectInput(display_, root_, SubstructureNotifyMask);
    if (auto failed = sync_error(display_)) return base::err("设置悬浮窗点击穿透失败: " + *failed);
    return base::ok();
  }

  // Runs until the window is closed.
  void run() {
    const int x_fd = ConnectionNumber(display_);
    bool dirty = false;
    bool restacked = false;
    for (;;) {
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == Expose) dirty = true;
        if (event.type == MapNotify && event.xmap.event == root_ && event.xmap.window != window_) restacked = true;
        if (event.type == ConfigureNotify && event.xconfigure.event == root_ && event.xconfigure.window != window_) {
          restacked = true;
        }
      }
      for (Command command : queue_->take()) {
        switch (command) {
          case Command::Show:
            XMapRaised(display_, window_);
            mapped_ = true;
            break;
          case Command::Repaint:
            dirty = true;
            break;
          case Command::Hide:
            XUnmapWindow(display_, window_);
            mapped_ = false;
            break;
          case Command::Close:
            queue_->shut();
            return;
        }
      }
      if (dirty && mapped_) {
        repaint();
        XRaiseWindow(display_, window_);
      } else if (restacked && mapped_ && !on_top()) {
        XRaiseWindow(display_, window_);
      }
      dirty = false;
      restacked = false;
      XFlush(display_);
      pollfd fds[2] = {{x_fd, POLLIN, 0}, {queue_->wake_fd(), POLLIN, 0}};
      if (XPending(display_) > 0) continue;
      if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
        queue_->shut();
        return;
      }
      if (fds[0].revents & (POLLERR | POLLHUP)) {
        queue_->shut();
        return;
      }
    }
  }

 private:
  void name_window() {
    XStoreName(display_, window_, kWindowTitle);
    XClassHint hint{const_cast<char*>(kWindowTitle), const_cast<char*>(kWindowClass)};
    XSetClassHint(display_, window_, &hint);
    XWMHints wm_hints{};
    wm_hints.flags = InputHint;
    wm_hints.input = False;
    XSetWMHints(display_, window_, &wm_hints);
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    const Atom net_name = XInternAtom(display_, "_NET_WM_NAME", False);
    XChangeProperty(display_, window_, net_name, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(kWindowTitle), static_cast<int>(std::strlen(kWindowTitle)));
  }

  // Whether the window is the topmost child of the root window.
  bool on_top() {
    Window root_return = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, root_, &root_return, &parent, &children, &count)) return true;
    const bool top = count > 0 && children[count - 1] == window_;
    if (children) XFree(children);
    return top;
  }

  void pass_input_through() {
    XserverRegion empty = XFixesCreateRegion(display_, nullptr, 0);
    XFixesSetWindowShapeRegion(display_, window_, ShapeInput, 0, 0, empty);
    XFixesDestroyRegion(display_, empty);
  }

  void clear_shape() {
    if (!alpha_) XShapeCombineRectangles(display_, window_, ShapeBounding, 0, 0, nullptr, 0, ShapeSet, Unsorted);
  }

  // The screen's size now (it may have changed since the window was made).
  Size screen_size() {
    Window root_return = 0;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    if (!XGetGeometry(display_, root_, &root_return, &x, &y, &width, &height, &border, &depth)) return size_;
    return Size{std::max(static_cast<int32_t>(width), 1), std::max(static_cast<int32_t>(height), 1)};
  }

  void repaint() {
    std::optional<OverlayState> copy = state_->snapshot();
    const OverlayState empty;
    const OverlayState& shown = copy ? *copy : empty;  // an unusable state paints nothing
    // The whole window in the key colour, then the panels laid out for the screen as it is now.
    DisplayList list;
    list.ops.push_back(FillRect{Box{0, 0, size_.width, size_.height}, kKeyColor});
    DisplayList panels = paint(shown, screen_size());
    list.ops.insert(list.ops.end(), std::make_move_iterator(panels.ops.begin()),
                    std::make_move_iterator(panels.ops.end()));
    cairo_surface_t* image = render_image(list, size_, alpha_ ? KeyMode::Transparent : KeyMode::Opaque);
    if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
      if (!alpha_) {
        Pixmap shape = visible_mask(display_, window_, image);
        if (shape) {
          XShapeCombineMask(display_, window_, ShapeBounding, 0, 0, shape, ShapeSet);
          XFreePixmap(display_, shape);
        }
      }
      put_image(display_, window_, gc_, visual_, depth_, image);
    }
    cairo_surface_destroy(image);
  }

  Display* display_;
  std::shared_ptr<SharedOverlayState> state_;
  std::shared_ptr<CommandQueue> queue_;
  Window root_ = 0;
  Window window_ = 0;
  Colormap colormap_ = 0;
  GC gc_ = nullptr;
  Visual* visual_ = nullptr;
  int depth_ = 24;
  bool alpha_ = false;
  bool mapped_ = false;
  Size size_;
};

}  // namespace

void run_overlay_window(std::shared_ptr<SharedOverlayState> state, base::Sender<WindowReady> ready) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    const char* name = std::getenv("DISPLAY");
    ready.send(base::err(std::string("XOpenDisplay 失败: 无法连接 X 显示 ") + (name ? name : "(未设置 DISPLAY)")));
    return;
  }
  adopt_display(display);
  auto queue = std::make_shared<CommandQueue>();
  if (!queue->usable()) {
    ready.send(base::err(std::string("eventfd 失败: ") + std::strerror(errno)));
    release_display(display);
    return;
  }
  {
    X11Overlay overlay(display, state, queue);
    auto created = overlay.create();
    if (!created.ok()) {
      ready.send(base::err(created.error()));
    } else {
      ready.send(std::shared_ptr<OverlayWindow>(queue));
      ready = {};  // the hand-shake is over
      overlay.run();
    }
  }
  release_display(display);
}

}  // namespace overlay
