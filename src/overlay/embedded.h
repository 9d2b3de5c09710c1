#pragma once
// The overlay's pictures, compiled into the executable (src/overlay/CMakeLists.txt).

#include <span>

#include "base/embedded_file.h"

namespace overlay {

using base::EmbeddedFile;

std::span<const EmbeddedFile> embedded_files();

}  // namespace overlay
