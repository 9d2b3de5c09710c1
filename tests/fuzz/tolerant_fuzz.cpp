// The tolerant readers of the statistics' list fields: from any well-formed
// value they take what fits and drop the rest, through both readers.

#include <nlohmann/json.hpp>

#include "base/json_strict.h"
#include "fuzz.h"
#include "matcher/readers.h"

namespace {

template <class Read>
void through_strict_reader(std::string_view text, Read read) {
  base::json::Reader reader(text);
  read(reader);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  const nlohmann::json value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!value.is_discarded()) {
    for (const int32_t id : matcher::deserialize_i32_or_vec(value)) FUZZ_EXPECT(id > 0);
    for (const auto& name : matcher::deserialize_string_or_vec(value)) FUZZ_EXPECT(!name.empty());
    // A value that does not fit says why.
    if (auto combo = matcher::hero_build_combo_from_value(value); !combo.ok()) FUZZ_EXPECT(!combo.error().empty());
    if (auto item = matcher::hero_item_stat_from_value(value); !item.ok()) FUZZ_EXPECT(!item.error().empty());
    if (auto spells = matcher::hero_spell_combo_from_value(value); !spells.ok()) FUZZ_EXPECT(!spells.error().empty());
    matcher::one_or_many_from_value<matcher::HeroBuildCombo>(value);
    matcher::one_or_many_from_value<matcher::HeroItemStat>(value);
    matcher::one_or_many_from_value<matcher::HeroSpellCombo>(value);
  }
  through_strict_reader(text, [](base::json::Reader& r) {
    std::vector<int32_t> ids;
    matcher::read_ids(r, ids);
    for (const int32_t id : ids) FUZZ_EXPECT(id > 0);
  });
  through_strict_reader(text, [](base::json::Reader& r) {
    std::vector<std::string> names;
    matcher::read_names(r, names);
  });
  through_strict_reader(text, [](base::json::Reader& r) {
    std::vector<matcher::HeroItemStat> items;
    matcher::read_many(r, items);
  });
  through_strict_reader(text, [](base::json::Reader& r) {
    std::vector<matcher::HeroBuildCombo> combos;
    matcher::read_many(r, combos);
  });
  return 0;
}
