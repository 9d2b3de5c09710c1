#pragma once
// First step of the current-match fetch: the game-flow session, the local
// account, and who plays on which team. The game roster is read from the
// session's two team arrays and completed from the champion selections, the
// gateway's spectator roster and the game's own player list; in champion
// select only the own team is known.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "sgp/records.h"

namespace lcu {
class LcuClient;
}
namespace matcher {
class AugmentDatabase;
}

namespace sgp {

class SgpFetcher;

// Which roster a game-flow phase calls for.
enum class RosterKind { None, Game, ChampSelect };
RosterKind roster_kind(std::string_view phase);

inline constexpr const char* kDefaultQueueName = "沃林托维";
inline constexpr const char* kUnnamedTeammate = "队友";
inline constexpr const char* kAnonymousPlayer = "匿名/人机";

// What the session gives for the whole fetch.
struct MatchContext {
  std::string phase;
  std::string own_puuid;  // empty when the client did not say
  std::string queue_name;
  std::optional<SgpCredentials> creds;
  int64_t game_id = 0;
  RosterKind kind = RosterKind::None;
};

// The session and account reads; nothing when there is no session or the
// phase is not a match phase (then nothing else was asked).
struct SessionRead {
  MatchContext context;
  std::optional<nlohmann::json> game_data;  // the session's "gameData"
};
std::optional<SessionRead> read_match_session(const SgpFetcher& fetcher, const lcu::LcuClient& lcu);

// The game roster from the session's "gameData", merged with the other
// sources where a team is short or a player unknown.
std::vector<RawParticipant> build_game_roster(const SgpFetcher& fetcher, const lcu::LcuClient& lcu,
                                              const matcher::AugmentDatabase& db, const nlohmann::json& game_data,
                                              const MatchContext& context);

// The own team in champion select (all blue); nothing when the champion-select
// session cannot be read.
std::optional<std::vector<RawParticipant>> build_champ_select_roster(const lcu::LcuClient& lcu);

}  // namespace sgp
