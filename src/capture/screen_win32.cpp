// Screen copies through GDI: the screen's device context is blitted into a
// bitmap of our own, which is read back as 32-bit rows from the top down.
// GDI leaves the bitmap's pixels beyond the screen's edge as it made them: black.

#include <windows.h>

#include <new>
#include <stdexcept>

#include "capture/screen.h"
#include "platform/gdi_bitmap_win32.h"

namespace capture {
namespace {

class ScreenDc {
 public:
  ScreenDc() : dc_(GetDC(nullptr)) {}
  ~ScreenDc() {
    if (dc_ != nullptr) ReleaseDC(nullptr, dc_);
  }
  ScreenDc(const ScreenDc&) = delete;
  ScreenDc& operator=(const ScreenDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
};

class MemoryDc {
 public:
  explicit MemoryDc(HDC compatible_with) : dc_(CreateCompatibleDC(compatible_with)) {}
  ~MemoryDc() {
    if (dc_ != nullptr) DeleteDC(dc_);
  }
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
};

class Bitmap {
 public:
  Bitmap(HDC compatible_with, int width, int height)
      : bitmap_(CreateCompatibleBitmap(compatible_with, width, height)) {}
  ~Bitmap() {
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
  }
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
  HBITMAP get() const { return bitmap_; }

 private:
  HBITMAP bitmap_;
};

// Keeps a bitmap selected into a memory context until release() or the end
// of the scope, then puts the context's previous object back.
class Selection {
 public:
  Selection(HDC dc, HBITMAP bitmap) : dc_(dc), previous_(SelectObject(dc, bitmap)) {}
  ~Selection() { release(); }
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;
  void release() {
    if (dc_ != nullptr && previous_ != nullptr) SelectObject(dc_, previous_);
    dc_ = nullptr;
  }

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

// A zero-filled buffer for the image, or false when no buffer can hold it.
bool allocate_pixels(CapturedImage& image, const config::ScreenRect& rect) {
  try {
    image.data.assign(static_cast<size_t>(rect.w) * static_cast<size_t>(rect.h) * 4, 0);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {  // more bytes than a vector can ever hold
    return false;
  }
  image.width = rect.w;
  image.height = rect.h;
  return true;
}

}  // namespace

base::Result<CapturedImage> grab_screen(const config::ScreenRect& rect) {
  const ScreenDc screen;
  if (screen.get() == nullptr) return base::err("GetDC 失败");
  const MemoryDc memory(screen.get());
  if (memory.get() == nullptr) return base::err("CreateCompatibleDC 失败");
  const Bitmap bitmap(screen.get(), rect.w, rect.h);
  if (bitmap.get() == nullptr) return base::err("CreateCompatibleBitmap 失败");

  Selection selection(memory.get(), bitmap.get());
  const bool copied =
      BitBlt(memory.get(), 0, 0, rect.w, rect.h, screen.get(), rect.x, rect.y, SRCCOPY) != 0;
  // GetDIBits wants the bitmap out of every device context.
  selection.release();

  CapturedImage image;
  if (!allocate_pixels(image, rect)) return base::err("截屏缓冲区分配失败");
  BITMAPINFO info = platform::top_down_bgrx_info(rect.w, rect.h);
  const bool read = copied && GetDIBits(memory.get(), bitmap.get(), 0, static_cast<UINT>(rect.h),
                                        image.data.data(), &info, DIB_RGB_COLORS) != 0;
  if (!read) return base::err("BitBlt 或 GetDIBits 失败");
  return image;
}

}  // namespace capture
