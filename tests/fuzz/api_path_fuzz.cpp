// The check on client API paths the program builds from downloaded text.

#include "fuzz.h"
#include "lcu/discovery.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view path = fuzz::as_text(data, size);
  if (!lcu::is_valid_api_path(path)) return 0;
  // A path let through begins at the root and holds no control byte, no
  // space and no ".." step.
  FUZZ_EXPECT(path.starts_with('/'));
  for (const unsigned char c : path) FUZZ_EXPECT(c >= 0x20 && c != 0x7F && c != ' ');
  const std::string_view route = path.substr(0, path.find_first_of("?#"));
  FUZZ_EXPECT(route.find("/../") == std::string_view::npos && !route.ends_with("/.."));
  return 0;
}
