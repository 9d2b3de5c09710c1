#include "sgp/report_rows.h"

#include "matcher/database.h"

namespace sgp {

std::string champion_display_name(const matcher::AugmentDatabase& db, int32_t champion_id) {
  if (auto hero = db.lookup_hero_by_id(champion_id, false)) return hero->name;
  return "#" + std::to_string(champion_id);
}

MiniMatch to_mini_match(const RawMatchRecord& record, const matcher::AugmentDatabase& db) {
  MiniMatch m;
  m.game_id = record.game_id;
  m.champion_id = record.champion_id;
  m.champion_name = champion_display_name(db, record.champion_id);
  m.kills = record.kills;
  m.deaths = record.deaths;
  m.assists = record.assists;
  m.win = record.win;
  m.queue_id = record.queue_id;
  m.game_creation = record.game_creation;
  return m;
}

}  // namespace sgp
