#pragma once
// The match report of the real captured queue-2400 game, built with the
// report's own pieces (history readers, streaks, grades, team summaries) from
// the captured client and gateway replies.

#include <filesystem>

#include "sgp/records.h"

namespace matcher {
class AugmentDatabase;
}

namespace page_fixtures {

// `capture` is the capture's folder (manifest.json, lcu/, sgp/). The local
// player is the capture's current summoner; its history is the client API's
// list, every other player's the gateway's.
sgp::MatchPanelSnapshot real_game_report(const std::filesystem::path& capture, const matcher::AugmentDatabase& db);

// The same game's first roster at the start of the game, as the fetch hands
// it to the panel before any player's games and ranks are in.
sgp::MatchPanelSnapshot preliminary_game_report(const std::filesystem::path& capture, const matcher::AugmentDatabase& db);

}  // namespace page_fixtures
