#pragma once
// A top-down 32-bit memory bitmap with its own device context, for drawing
// into and for reading pixels back (from a renderer or from the screen).

#include <windows.h>

#include <cstdint>

#include "overlay/display_list.h"
#include "platform/gdi_bitmap_win32.h"

namespace overlay::fixtures {

class DibCanvas {
 public:
  DibCanvas(int width, int height) : width_(width), height_(height) {
    BITMAPINFO info = platform::top_down_bgrx_info(width, height);
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<uint32_t*>(bits);
    dc_ = CreateCompatibleDC(nullptr);
    old_ = SelectObject(dc_, bitmap_);
  }
  DibCanvas(const DibCanvas&) = delete;
  DibCanvas& operator=(const DibCanvas&) = delete;
  ~DibCanvas() {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }

  bool usable() const { return dc_ && bits_; }
  HDC dc() const { return dc_; }
  int width() const { return width_; }
  int height() const { return height_; }

  Color at(int x, int y) const {
    GdiFlush();
    const uint32_t v = bits_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
    return Color{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
  }

  // Copies the rectangle of `source` at (x, y) into the canvas's top-left corner.
  bool copy_from(HDC source, int x, int y) {
    return BitBlt(dc_, 0, 0, width_, height_, source, x, y, SRCCOPY) != 0;
  }

 private:
  int width_;
  int height_;
  HBITMAP bitmap_ = nullptr;
  uint32_t* bits_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

}  // namespace overlay::fixtures
