// The strict readers of the two statistics files, augments.json and stats.json.

#include "base/json_strict.h"
#include "fuzz.h"
#include "matcher/readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  auto augments = base::json::parse<matcher::AugmentsFile>(text);
  if (!augments.ok()) FUZZ_EXPECT(!augments.error().empty());
  auto stats = base::json::parse<matcher::StatsFile>(text);
  if (!stats.ok()) FUZZ_EXPECT(!stats.error().empty());
  return 0;
}
