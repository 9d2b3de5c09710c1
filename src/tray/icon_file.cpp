#include "tray/icon_file.h"

#include <cstdlib>

namespace tray {

namespace {

uint32_t read_le(std::span<const uint8_t> bytes, size_t at, size_t size) {
  uint32_t value = 0;
  for (size_t i = 0; i < size; ++i) value |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
  return value;
}

}  // namespace

std::optional<std::string_view> ico_png_image(std::span<const uint8_t> ico, int width) {
  constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";
  if (ico.size() < 6 || read_le(ico, 0, 2) != 0 || read_le(ico, 2, 2) != 1) return std::nullopt;
  const size_t count = read_le(ico, 4, 2);
  std::optional<std::string_view> best;
  int best_distance = 0;
  for (size_t i = 0; i < count; ++i) {
    const size_t entry = 6 + 16 * i;
    if (entry + 16 > ico.size()) break;
    const int entry_width = ico[entry] == 0 ? 256 : ico[entry];
    const size_t size = read_le(ico, entry + 8, 4);
    const size_t offset = read_le(ico, entry + 12, 4);
    if (offset > ico.size() || size > ico.size() - offset || size < kPngSignature.size()) continue;
    const std::string_view image(reinterpret_cast<const char*>(ico.data() + offset), size);
    if (image.substr(0, kPngSignature.size()) != kPngSignature) continue;
    const int distance = std::abs(entry_width - width);
    if (!best || distance < best_distance) {
      best = image;
      best_distance = distance;
    }
  }
  return best;
}

}  // namespace tray
