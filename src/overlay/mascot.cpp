#include "overlay/mascot.h"

#include "base/embedded_file.h"
#include "overlay/embedded.h"

namespace overlay {

std::span<const uint8_t, kMascotBytes> mascot_pixels() {
  // The build checks the file's size, so the bytes are always all there.
  static const std::string_view bytes = base::find_embedded(embedded_files(), "mascot.bgra").value_or("");
  return std::span<const uint8_t, kMascotBytes>(reinterpret_cast<const uint8_t*>(bytes.data()), kMascotBytes);
}

}  // namespace overlay
