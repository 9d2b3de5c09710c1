// The strict reader into the settings file, and its writer back.

#include "config/config.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto config = config::parse_config(fuzz::as_text(data, size));
  if (!config.ok()) return 0;
  // What was read is written and read back unchanged.
  auto text = config::render_config(config.value());
  if (!text.ok()) return 0;  // a figure the file cannot hold
  auto again = config::parse_config(text.value());
  FUZZ_EXPECT(again.ok());
  FUZZ_EXPECT(again.value() == config.value());
  return 0;
}
