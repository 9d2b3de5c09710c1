#pragma once
// The one bitmap layout the program reads and writes through GDI.

#include <windows.h>

namespace platform {

// 32 bits per pixel as blue, green, red, unused; the negative height asks
// for the top row first.
inline BITMAPINFO top_down_bgrx_info(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

}  // namespace platform
