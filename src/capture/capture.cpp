/*
 * Turns away rectangles under one pixel wide or high before calling grab_screen.
 */
#include "capture/capture.h"

#include "capture/screen.h"

namespace capture {

base::Result<CapturedImage> capture_rect(const config::ScreenRect& rect) {
  if (rect.w < 1 || rect.h < 1) return base::err("无效的截屏区域尺寸");
  return grab_screen(rect);
}

}  // namespace capture
