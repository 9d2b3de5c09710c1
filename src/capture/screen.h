#pragma once
// The platform's copy of the screen behind capture_rect.

#include "base/result.h"
#include "capture/capture.h"
#include "config/config.h"

namespace capture {

// Copies a rectangle of the primary screen, called only with w and h of at
// least 1. Pixels outside the screen are black; the error text names the
// platform step that failed.
base::Result<CapturedImage> grab_screen(const config::ScreenRect& rect);

}  // namespace capture
