#pragma once
// Item advice for picked augments: the hero's own synergy statistics first,
// then built-in rules keyed by augment name, some of which depend on what
// kind of hero is played.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "matcher/hero_guide.h"

namespace matcher {

struct ChampionStats;

struct HeroTraits {
  bool mage = false;
  bool tank = false;
  bool enchanter = false;

  bool operator==(const HeroTraits&) const = default;
};

// From the hero's roles (exact, case-sensitive) and core build item ids.
HeroTraits hero_traits(const ChampionStats& hero);

// The built-in rule's advice for an augment name, or nothing when no rule
// names it. Item names are the rule's own texts.
std::optional<AugmentBuildRec> rule_build_for(std::string_view augment_name, const HeroTraits& traits);

// AugmentDatabase::build_augment_synergies (database.h) applies the hero's
// synergy statistics first and these rules second.

}  // namespace matcher
