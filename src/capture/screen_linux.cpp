// Screen copies on X11: from the game's own window while one is followed
// (game_window_linux.h), else from the root window; MIT-SHM when the server
// offers it, else a plain XGetImage. The rectangle is clipped to the drawable
// first, so the server never sees an out-of-range request.

#include "capture/screen.h"
// Xlib defines macros such as Bool and None: it comes after our own headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "capture/game_window_linux.h"
#include "capture/x11_linux.h"

namespace capture {
namespace {

struct Area {
  int x = 0, y = 0, w = 0, h = 0;
};

// The screen rectangle `rect` in the coordinates of a drawable of the given
// size whose origin lies at (origin_x, origin_y) on the screen, cut to the
// drawable (w or h 0 when nothing is left).
Area clip_to_drawable(const config::ScreenRect& rect, int origin_x, int origin_y, int width, int height) {
  const int64_t x = int64_t{rect.x} - origin_x;
  const int64_t y = int64_t{rect.y} - origin_y;
  const int64_t left = std::max<int64_t>(x, 0);
  const int64_t top = std::max<int64_t>(y, 0);
  const int64_t right = std::min<int64_t>(x + rect.w, width);
  const int64_t bottom = std::min<int64_t>(y + rect.h, height);
  if (right <= left || bottom <= top) return {};
  return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
          static_cast<int>(bottom - top)};
}

int mask_shift(unsigned long mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

uint8_t channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  const unsigned long value = (pixel & mask) >> mask_shift(mask);
  const unsigned long max = mask >> mask_shift(mask);
  return static_cast<uint8_t>(value * 255 / max);
}

// Copies an XImage into `out` at (dst_x, dst_y) as blue, green, red, 255.
// An image of a pixmap comes without colour masks (a pixmap has no visual):
// they are those of `visual`, the visual of the window it holds.
void copy_pixels(XImage* image, Visual* visual, CapturedImage& out, int dst_x, int dst_y) {
  if (image->red_mask == 0 && image->green_mask == 0 && image->blue_mask == 0 && visual != nullptr) {
    image->red_mask = visual->red_mask;
    image->green_mask = visual->green_mask;
    image->blue_mask = visual->blue_mask;
  }
  const size_t out_stride = static_cast<size_t>(out.width) * 4;
  const bool native = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                      image->red_mask == 0xff0000 && image->green_mask == 0xff00 &&
                      image->blue_mask == 0xff;
  for (int row = 0; row < image->height; ++row) {
    uint8_t* dst = out.data.data() + static_cast<size_t>(dst_y + row) * out_stride +
                   static_cast<size_t>(dst_x) * 4;
    if (native) {
      std::memcpy(dst, image->data + static_cast<size_t>(row) * image->bytes_per_line,
                  static_cast<size_t>(image->width) * 4);
      continue;
    }
    for (int col = 0; col < image->width; ++col) {
      const unsigned long pixel = XGetPixel(image, col, row);
      dst[col * 4 + 0] = channel(pixel, image->blue_mask);
      dst[col * 4 + 1] = channel(pixel, image->green_mask);
      dst[col * 4 + 2] = channel(pixel, image->red_mask);
      dst[col * 4 + 3] = 255;
    }
  }
}

// One shared-memory segment per connection, grown when a larger copy is asked for.
class ShmSegment {
 public:
  ~ShmSegment() { release(); }

  bool ensure(Display* display, size_t bytes) {
    if (display_ == display && capacity_ >= bytes) return true;
    release();
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) return false;
    void* address = shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
      shmctl(id, IPC_RMID, nullptr);
      return false;
    }
    info_ = {};
    info_.shmid = id;
    info_.shmaddr = static_cast<char*>(address);
    info_.readOnly = False;
    bool attached = false;
    {
      x11::ErrorTrap trap(display);
      attached = XShmAttach(display, &info_) && !trap.failed();
    }
    // Once both sides are attached the segment can be marked for removal:
    // it then goes away with the last detach, even if this process dies.
    shmctl(id, IPC_RMID, nullptr);
    if (!attached) {
      shmdt(address);
      info_ = {};
      return false;
    }
    display_ = display;
    capacity_ = bytes;
    return true;
  }

  XShmSegmentInfo* info() { return &info_; }

 private:
  void release() {
    if (display_ != nullptr) {
      x11::ErrorTrap trap(display_);
      XShmDetach(display_, &info_);
    }
    if (info_.shmaddr != nullptr) shmdt(info_.shmaddr);
    info_ = {};
    display_ = nullptr;
    capacity_ = 0;
  }

  Display* display_ = nullptr;
  XShmSegmentInfo info_{};
  size_t capacity_ = 0;
};

// Shared memory is given up for good on a connection once it fails.
struct ThreadShm {
  Display* display = nullptr;
  bool usable = true;
  ShmSegment segment;
};

// A window's pixmap may go at any time: a failed copy from one says nothing
// about shared memory, so `drawable_may_go` keeps it in use.
bool grab_with_shm(Display* display, Drawable drawable, bool drawable_may_go, Visual* visual, int depth,
                   const Area& area, CapturedImage& out, int dst_x, int dst_y) {
  thread_local ThreadShm shm;
  if (shm.display != display) {
    shm.display = display;
    shm.usable = XShmQueryExtension(display);
  }
  if (!shm.usable) return false;

  XShmSegmentInfo probe{};
  XImage* image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr,
                                  &probe, static_cast<unsigned>(area.w), static_cast<unsigned>(area.h));
  if (image == nullptr) {
    shm.usable = false;
    return false;
  }
  const size_t bytes = static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(image->height);
  if (!shm.segment.ensure(display, bytes)) {
    XDestroyImage(image);
    shm.usable = false;
    return false;
  }
  image->data = shm.segment.info()->shmaddr;
  image->obdata = reinterpret_cast<char*>(shm.segment.info());
  bool ok = false;
  {
    x11::ErrorTrap trap(display);
    ok = XShmGetImage(display, drawable, image, area.x, area.y, AllPlanes) && !trap.failed();
  }
  if (ok) copy_pixels(image, visual, out, dst_x, dst_y);
  image->data = nullptr;  // the segment is not the image's to free
  XDestroyImage(image);
  if (!ok && !drawable_may_go) shm.usable = false;
  return ok;
}

bool grab_with_get_image(Display* display, Drawable drawable, Visual* visual, const Area& area,
                         CapturedImage& out, int dst_x, int dst_y) {
  x11::ErrorTrap trap(display);
  XImage* image = XGetImage(display, drawable, area.x, area.y, static_cast<unsigned>(area.w),
                            static_cast<unsigned>(area.h), AllPlanes, ZPixmap);
  if (image == nullptr || trap.failed()) {
    if (image != nullptr) XDestroyImage(image);
    return false;
  }
  copy_pixels(image, visual, out, dst_x, dst_y);
  XDestroyImage(image);
  return true;
}

// Copies what of `rect` the source holds into `out`.
bool grab_from(Display* display, const x11::Source& source, bool may_go, const config::ScreenRect& rect,
               CapturedImage& out) {
  if (source.drawable == 0) return true;
  const Area area = clip_to_drawable(rect, source.x, source.y, source.width, source.height);
  if (area.w <= 0 || area.h <= 0) return true;
  const int dst_x = area.x + source.x - rect.x;
  const int dst_y = area.y + source.y - rect.y;
  return grab_with_shm(display, source.drawable, may_go, source.visual, source.depth, area, out, dst_x, dst_y) ||
         grab_with_get_image(display, source.drawable, source.visual, area, out, dst_x, dst_y);
}

}  // namespace

base::Result<CapturedImage> grab_screen(const config::ScreenRect& rect) {
  Display* display = x11::thread_display();
  if (display == nullptr) return base::err("XOpenDisplay 失败");

  const int screen = DefaultScreen(display);
  const Window root = RootWindow(display, screen);
  XWindowAttributes attributes{};
  {
    x11::ErrorTrap trap(display);
    if (!XGetWindowAttributes(display, root, &attributes) || trap.failed()) {
      return base::err("XGetWindowAttributes 失败");
    }
  }

  CapturedImage out;
  try {
    out.data.assign(static_cast<size_t>(rect.w) * static_cast<size_t>(rect.h) * 4, 0);
  } catch (const std::bad_alloc&) {
    return base::err("截屏缓冲区分配失败");
  } catch (const std::length_error&) {  // more bytes than a vector can ever hold
    return base::err("截屏缓冲区分配失败");
  }
  out.width = rect.w;
  out.height = rect.h;

  if (const auto game = x11::game_window_source(display)) {
    if (grab_from(display, *game, true, rect, out)) return out;
    x11::drop_game_window_pixmap();
    std::fill(out.data.begin(), out.data.end(), uint8_t{0});
  }
  const x11::Source screen_source{root, attributes.visual, attributes.depth, 0, 0, attributes.width,
                                  attributes.height};
  if (!grab_from(display, screen_source, false, rect, out)) return base::err("XShmGetImage 或 XGetImage 失败");
  // Black outside the screen (or the game's window), like a copy from beyond
  // the desktop's edge; the fourth byte is left as the server gave it and
  // read by nobody.
  return out;
}

}  // namespace capture
