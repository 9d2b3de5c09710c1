#include "web_panel/state.h"

#include "base/json_writer.h"

namespace web_panel {

void append_recent_log(AppStatusDto& status, std::string line) {
  auto& logs = status.recent_logs;
  logs.push_back(std::move(line));
  if (logs.size() > kMaxRecentLogs) {
    logs.erase(logs.begin(), logs.begin() + static_cast<std::ptrdiff_t>(logs.size() - kMaxRecentLogs));
  }
}

void write_json(base::JsonWriter& out, const BenchHeroDto& hero) {
  out.begin_object();
  out.key("id").integer(hero.id);
  out.key("name").string(hero.name);
  out.key("win_rate").f32(hero.win_rate);
  out.key("owned").boolean(hero.owned);
  out.end_object();
}

namespace {

void write_ints(base::JsonWriter& out, const std::vector<int32_t>& values) {
  out.begin_array();
  for (int32_t value : values) out.integer(value);
  out.end_array();
}

void write_texts(base::JsonWriter& out, const std::vector<std::string>& values) {
  out.begin_array();
  for (const auto& value : values) out.string(value);
  out.end_array();
}

}  // namespace

void write_json(base::JsonWriter& out, const AppStatusDto& s) {
  out.begin_object();
  out.key("status_text").string(s.status_text);
  out.key("app_version").string(s.app_version);
  out.key("patch").string(s.patch);
  out.key("band").string(s.band);
  out.key("show_bench").boolean(s.show_bench);
  out.key("show_build").boolean(s.show_build);
  out.key("hud_scale").f32(s.hud_scale);
  out.key("auto_open_panel").boolean(s.auto_open_panel);
  out.key("enable_chat_hotkey").boolean(s.enable_chat_hotkey);
  out.key("auto_bench_swap").boolean(s.auto_bench_swap);
  out.key("bench_wishlist_ids");
  write_ints(out, s.bench_wishlist_ids);
  out.key("bench_champions").begin_array();
  for (const auto& hero : s.bench_champions) write_json(out, hero);
  out.end_array();
  out.key("calibrate_on").boolean(s.calibrate_on);
  out.key("updating").boolean(s.updating);
  out.key("update_available").boolean(s.update_available);
  out.key("latest_version").string(s.latest_version);
  out.key("update_notes").string(s.update_notes);
  out.key("update_url").string(s.update_url);
  out.key("update_downloading").boolean(s.update_downloading);
  out.key("update_message").string(s.update_message);
  out.key("screen_info").string(s.screen_info);
  out.key("ocr_ready").boolean(s.ocr_ready);
  out.key("lcu_status").string(s.lcu_status);
  out.key("current_champion").string(s.current_champion);
  out.key("picked_augments");
  write_texts(out, s.picked_augments);
  out.key("recent_logs");
  write_texts(out, s.recent_logs);
  out.end_object();
}

std::shared_ptr<const matcher::AugmentDatabase> DbCell::current() const {
  std::shared_lock lock(mutex);
  return db;
}

PanelCells PanelCells::create(AppStatusDto initial_status, std::shared_ptr<const matcher::AugmentDatabase> db) {
  PanelCells cells;
  cells.snapshot = std::make_shared<Locked<sgp::MatchPanelSnapshot>>();
  cells.status = std::make_shared<Locked<AppStatusDto>>(std::move(initial_status));
  cells.hero_guide = std::make_shared<Locked<std::optional<matcher::HeroBuildInfo>>>();
  cells.db = std::make_shared<DbCell>(std::move(db));
  cells.refresh_requested = std::make_shared<Locked<bool>>(false);
  return cells;
}

std::string status_body(const Locked<AppStatusDto>& status) {
  base::JsonWriter out;
  std::lock_guard lock(status.mutex);
  write_json(out, status.value);
  return out.take();
}

std::string match_body(const Locked<sgp::MatchPanelSnapshot>& snapshot) {
  std::lock_guard lock(snapshot.mutex);
  return sgp::to_json_bytes(snapshot.value);
}

std::string hud_body(const Locked<std::optional<matcher::HeroBuildInfo>>& hero_guide) {
  std::lock_guard lock(hero_guide.mutex);
  if (!hero_guide.value) return "null";
  return matcher::to_compact_json(*hero_guide.value);
}

}  // namespace web_panel
