// icon_map.json's four maps.

#include <nlohmann/json.hpp>

#include "fuzz.h"
#include "web_panel/icons.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const nlohmann::json document = nlohmann::json::parse(fuzz::as_text(data, size), nullptr, false);
  if (document.is_discarded()) return 0;
  const web_panel::IconMaps maps = web_panel::parse_icon_map(document);
  // A map is present only with entries, each with a positive id and a path.
  for (const auto* ids : {&maps.items, &maps.spells}) {
    if (!*ids) continue;
    FUZZ_EXPECT(!(*ids)->empty());
    for (const auto& [id, path] : **ids) FUZZ_EXPECT(id > 0 && !path.empty());
  }
  if (maps.augments) {
    FUZZ_EXPECT(!maps.augments->empty());
    for (const auto& [id, paths] : *maps.augments) FUZZ_EXPECT(id > 0 && !paths.first.empty());
  }
  if (maps.augment_names) {
    FUZZ_EXPECT(!maps.augment_names->empty());
    for (const auto& [name, path] : *maps.augment_names) {
      FUZZ_EXPECT(!name.empty() && !path.empty());
      FUZZ_EXPECT(web_panel::normalize_aug_key(name) == name);
    }
  }
  return 0;
}
