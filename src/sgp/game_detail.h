#pragma once
// The post-game detail of one finished game: both teams with totals and tower
// counts, and per player the figures, items, spells, augments, score and the
// MVP / SVP tag. Built by SgpFetcher::fetch_game_detail from the client's game
// record; names of items, spells and augments come from the asset tables.
// Each record lists its fields once (visit_fields) for its JSON value form.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/fields.h"

namespace sgp {

struct GameDetailItem {
  int32_t id = 0;
  std::string name;
  int64_t price = 0;  // total price in gold, 0 when unknown
  std::string desc;

  bool operator==(const GameDetailItem&) const = default;
};

template <base::FieldsOf<GameDetailItem> Self, class Field>
void visit_fields(Self& i, Field&& field) {
  field("id", i.id);
  field("name", i.name);
  field("price", i.price);
  field("desc", i.desc);
}

struct GameDetailSpell {
  int32_t id = 0;
  std::string name;
  int64_t cooldown = 0;  // seconds, 0 when unknown
  std::string desc;

  bool operator==(const GameDetailSpell&) const = default;
};

template <base::FieldsOf<GameDetailSpell> Self, class Field>
void visit_fields(Self& s, Field&& field) {
  field("id", s.id);
  field("name", s.name);
  field("cooldown", s.cooldown);
  field("desc", s.desc);
}

struct GameDetailAugment {
  int32_t id = 0;
  std::string name;
  std::string tier;  // "silver", "gold" or "prismatic"
  std::string desc;

  bool operator==(const GameDetailAugment&) const = default;
};

template <base::FieldsOf<GameDetailAugment> Self, class Field>
void visit_fields(Self& a, Field&& field) {
  field("id", a.id);
  field("name", a.name);
  field("tier", a.tier);
  field("desc", a.desc);
}

struct GameDetailPlayer {
  std::string name;
  std::string tag;  // "#" + tag line, or empty
  int32_t champion_id = 0;
  std::string champion_name;
  int64_t team_id = 100;
  bool win = false;
  int64_t kills = 0;
  int64_t deaths = 0;
  int64_t assists = 0;
  int64_t gold = 0;
  int64_t damage = 0;
  float damage_share = 0.0f;       // percent of the team's champion damage, one decimal
  float damage_conversion = 0.0f;  // champion damage per gold in percent, one decimal
  int64_t damage_taken = 0;
  std::vector<GameDetailItem> items;    // six slots
  std::vector<GameDetailSpell> spells;  // two
  std::vector<GameDetailAugment> augments;
  float score = 0.0f;  // 3.0 .. 15.0, one decimal
  std::string mvp_tag;  // "MVP", "SVP" or empty

  bool operator==(const GameDetailPlayer&) const = default;
};

template <base::FieldsOf<GameDetailPlayer> Self, class Field>
void visit_fields(Self& p, Field&& field) {
  field("name", p.name);
  field("tag", p.tag);
  field("champion_id", p.champion_id);
  field("champion_name", p.champion_name);
  field("team_id", p.team_id);
  field("win", p.win);
  field("kills", p.kills);
  field("deaths", p.deaths);
  field("assists", p.assists);
  field("gold", p.gold);
  field("damage", p.damage);
  field("damage_share", p.damage_share);
  field("damage_conversion", p.damage_conversion);
  field("damage_taken", p.damage_taken);
  field("items", p.items);
  field("spells", p.spells);
  field("augments", p.augments);
  field("score", p.score);
  field("mvp_tag", p.mvp_tag);
}

struct GameDetailTeam {
  bool win = false;
  int64_t total_kills = 0;
  int64_t total_deaths = 0;
  int64_t total_assists = 0;
  int64_t total_gold = 0;
  int64_t towers = 0;
  std::vector<GameDetailPlayer> players;

  bool operator==(const GameDetailTeam&) const = default;
};

template <base::FieldsOf<GameDetailTeam> Self, class Field>
void visit_fields(Self& t, Field&& field) {
  field("win", t.win);
  field("total_kills", t.total_kills);
  field("total_deaths", t.total_deaths);
  field("total_assists", t.total_assists);
  field("total_gold", t.total_gold);
  field("towers", t.towers);
  field("players", t.players);
}

struct GameDetail {
  int64_t game_id = 0;
  int64_t queue_id = 0;
  int64_t game_duration = 0;  // seconds
  int64_t game_creation = 0;  // ms since the Unix epoch
  std::vector<GameDetailTeam> teams;  // at most two, a losing team first

  bool operator==(const GameDetail&) const = default;
};

template <base::FieldsOf<GameDetail> Self, class Field>
void visit_fields(Self& d, Field&& field) {
  field("game_id", d.game_id);
  field("queue_id", d.queue_id);
  field("game_duration", d.game_duration);
  field("game_creation", d.game_creation);
  field("teams", d.teams);
}

// Value form as "/api/game" embeds it: sorted keys, every f32 widened to
// double (a non-finite one is null). Found by ADL: `nlohmann::json j = detail;`.
void to_json(nlohmann::json& out, const GameDetailItem& item);
void to_json(nlohmann::json& out, const GameDetailSpell& spell);
void to_json(nlohmann::json& out, const GameDetailAugment& augment);
void to_json(nlohmann::json& out, const GameDetailPlayer& player);
void to_json(nlohmann::json& out, const GameDetailTeam& team);
void to_json(nlohmann::json& out, const GameDetail& detail);

}  // namespace sgp
