#pragma once
// Premade party guesses: the local player's lobby, plus players who shared a
// team in two recent games or in one game that ended within 90 minutes.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "sgp/records.h"

namespace sgp {

using HistoryMap = std::unordered_map<std::string, History>;
using PuuidSet = std::unordered_set<std::string>;
// puuid -> "小队A" .. "小队D"; players without a party are absent.
using PartyLabels = std::unordered_map<std::string, std::string>;

PartyLabels detect_parties(const std::vector<RawParticipant>& participants, const HistoryMap& histories,
                           const std::string& own_puuid, const PuuidSet& lobby, int64_t now_unix_seconds);

}  // namespace sgp
