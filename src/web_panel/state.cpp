/*
 * Sets up the cells that the backend and the connection threads share, and turns the status, match
 * and guide cells into reply text. Each body is built inside with_lock, so it shows one consistent
 * value and a writer waits until the text is done. append_recent_log takes a plain status and
 * locks nothing, so for a shared status it must run inside that cell's lock.
 */
#include "web_panel/state.h"

#include "base/json_fields.h"

namespace web_panel {

void append_recent_log(AppStatusDto& status, std::string line) {
  auto& logs = status.recent_logs;
  logs.push_back(std::move(line));
  if (logs.size() > kMaxRecentLogs) {
    // Drops the surplus from the front, where the oldest lines are: 31 lines lose one.
    logs.erase(logs.begin(), logs.begin() + static_cast<std::ptrdiff_t>(logs.size() - kMaxRecentLogs));
  }
}

void write_json(base::JsonWriter& out, const BenchHeroDto& hero) { base::json::write_fields(out, hero); }

void write_json(base::JsonWriter& out, const AppStatusDto& status) { base::json::write_fields(out, status); }

PanelCells PanelCells::create(AppStatusDto initial_status, std::shared_ptr<const matcher::AugmentDatabase> db) {
  PanelCells cells;
  cells.snapshot = std::make_shared<base::Synchronized<sgp::MatchPanelSnapshot>>();
  cells.status = std::make_shared<base::Synchronized<AppStatusDto>>(std::move(initial_status));
  // Starts without a guide, which hud_body answers with the JSON literal null.
  cells.hero_guide = std::make_shared<base::Synchronized<std::optional<matcher::HeroBuildInfo>>>();
  cells.db = std::make_shared<DbCell>(std::move(db));
  cells.refresh_requested = std::make_shared<base::Synchronized<bool>>(false);
  return cells;
}

std::string status_body(const base::Synchronized<AppStatusDto>& status) {
  base::JsonWriter out;
  status.with_lock([&](const AppStatusDto& value) { write_json(out, value); });
  return out.take();
}

std::string match_body(const base::Synchronized<sgp::MatchPanelSnapshot>& snapshot) {
  return snapshot.with_lock([](const sgp::MatchPanelSnapshot& value) { return sgp::to_json_bytes(value); });
}

std::string hud_body(const base::Synchronized<std::optional<matcher::HeroBuildInfo>>& hero_guide) {
  return hero_guide.with_lock([](const std::optional<matcher::HeroBuildInfo>& guide) -> std::string {
    if (!guide) return "null";
    return matcher::to_compact_json(*guide);
  });
}

}  // namespace web_panel
