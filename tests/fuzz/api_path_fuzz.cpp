// The check on client API paths the program builds from downloaded text.

#include <string>

#include "base/ascii.h"
#include "fuzz.h"
#include "lcu/discovery.h"

namespace {

// The path part as a server that decodes once before splitting would see it.
std::string decoded_once(std::string_view route) {
  std::string out;
  for (size_t i = 0; i < route.size(); ++i) {
    if (route[i] == '%' && i + 2 < route.size() &&
        base::hex_digit_value(route[i + 1]) >= 0 && base::hex_digit_value(route[i + 2]) >= 0) {
      out.push_back(static_cast<char>(base::hex_digit_value(route[i + 1]) * 16 + base::hex_digit_value(route[i + 2])));
      i += 2;
    } else {
      out.push_back(route[i]);
    }
  }
  return out;
}

bool climbs(std::string_view route) {
  for (size_t start = 0; start <= route.size();) {
    const size_t slash = route.find('/', start);
    if (route.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start) == "..") {
      return true;
    }
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view path = fuzz::as_text(data, size);
  if (!lcu::is_valid_api_path(path)) return 0;
  // A path let through begins at the root and holds no control byte, no
  // space, no backslash and no ".." step, not even once it is decoded.
  FUZZ_EXPECT(path.starts_with('/'));
  for (const unsigned char c : path) FUZZ_EXPECT(c >= 0x20 && c != 0x7F && c != ' ' && c != '\\');
  const std::string_view route = path.substr(0, path.find_first_of("?#"));
  FUZZ_EXPECT(!climbs(route));
  const std::string decoded = decoded_once(route);
  FUZZ_EXPECT(!climbs(decoded));
  FUZZ_EXPECT(decoded.find('\\') == std::string::npos);
  return 0;
}
