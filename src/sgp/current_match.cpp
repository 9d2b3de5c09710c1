/*
 * Runs the stages of one match fetch in order: session, roster, player data, report. The caller
 * may get two snapshots, a preliminary one through `progress` and the finished one as the return
 * value. A missing session or an empty roster ends the call before either.
 */
#include <utility>

#include "sgp/current_match_players.h"
#include "sgp/current_match_report.h"
#include "sgp/current_match_roster.h"
#include "sgp/fetcher.h"

namespace sgp {

std::optional<MatchPanelSnapshot> SgpFetcher::fetch_current_match_progressive(
    const lcu::LcuClient& lcu, const matcher::AugmentDatabase& db,
    const std::function<void(MatchPanelSnapshot)>& progress) {
  auto session = read_match_session(*this, lcu);
  if (!session) return std::nullopt;
  const MatchContext& context = session->context;

  std::vector<RawParticipant> roster;
  if (context.kind == RosterKind::Game) {
    if (!session->game_data) return std::nullopt;
    roster = build_game_roster(*this, lcu, db, *session->game_data, context);
  } else {
    auto own_team = build_champ_select_roster(lcu);
    if (!own_team) return std::nullopt;
    roster = std::move(*own_team);
  }
  // An own team that was read but lists nobody ends here, like a failed read.
  if (roster.empty()) return std::nullopt;

  const PlayerData data = gather_player_data(*this, lcu, db, roster, context, progress);
  return assemble_report(*this, lcu, db, roster, data, context);
}

}  // namespace sgp
