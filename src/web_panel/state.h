#pragma once
// What the backend publishes to the panel and the connection threads read:
// the application status, the match report, the hero guide, the database and
// the refresh request, each behind its own lock, and the JSON bodies of the
// three state routes.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/fields.h"
#include "base/synchronized.h"
#include "matcher/hero_guide.h"
#include "sgp/records.h"

namespace base {
class JsonWriter;
}
namespace matcher {
class AugmentDatabase;
}

namespace web_panel {

// One champion on the shared bench in champion select.
struct BenchHeroDto {
  int32_t id = 0;
  std::string name;  // "#" + id when the database does not know it
  float win_rate = 0.0f;  // percent; 0 without a rate
  bool owned = false;

  bool operator==(const BenchHeroDto&) const = default;
};

template <base::FieldsOf<BenchHeroDto> Self, class Field>
void visit_fields(Self& h, Field&& field) {
  field("id", h.id);
  field("name", h.name);
  field("win_rate", h.win_rate);
  field("owned", h.owned);
}

// The application status, served as "/api/status"; field order is key order.
struct AppStatusDto {
  std::string status_text;
  std::string app_version;
  std::string patch;
  std::string band;
  bool show_bench = false;
  bool show_build = false;
  float hud_scale = 1.0f;
  bool auto_open_panel = false;
  bool enable_chat_hotkey = false;
  bool auto_bench_swap = false;
  std::vector<int32_t> bench_wishlist_ids;
  std::vector<BenchHeroDto> bench_champions;
  bool calibrate_on = false;
  bool updating = false;
  bool update_available = false;
  std::string latest_version;
  std::string update_notes;
  std::string update_url;
  bool update_downloading = false;
  std::string update_message;
  std::string screen_info;  // "2560x1440"
  bool ocr_ready = false;
  std::string lcu_status;
  std::string current_champion;
  std::vector<std::string> picked_augments;
  std::vector<std::string> recent_logs;  // oldest first, at most kMaxRecentLogs

  bool operator==(const AppStatusDto&) const = default;
};

template <base::FieldsOf<AppStatusDto> Self, class Field>
void visit_fields(Self& s, Field&& field) {
  field("status_text", s.status_text);
  field("app_version", s.app_version);
  field("patch", s.patch);
  field("band", s.band);
  field("show_bench", s.show_bench);
  field("show_build", s.show_build);
  field("hud_scale", s.hud_scale);
  field("auto_open_panel", s.auto_open_panel);
  field("enable_chat_hotkey", s.enable_chat_hotkey);
  field("auto_bench_swap", s.auto_bench_swap);
  field("bench_wishlist_ids", s.bench_wishlist_ids);
  field("bench_champions", s.bench_champions);
  field("calibrate_on", s.calibrate_on);
  field("updating", s.updating);
  field("update_available", s.update_available);
  field("latest_version", s.latest_version);
  field("update_notes", s.update_notes);
  field("update_url", s.update_url);
  field("update_downloading", s.update_downloading);
  field("update_message", s.update_message);
  field("screen_info", s.screen_info);
  field("ocr_ready", s.ocr_ready);
  field("lcu_status", s.lcu_status);
  field("current_champion", s.current_champion);
  field("picked_augments", s.picked_augments);
  field("recent_logs", s.recent_logs);
}

// `lcu_status` once the client has been looked for or asked.
inline constexpr const char* kClientFoundStatus = "已检测到客户端";
inline constexpr const char* kClientMissingStatus = "未检测到客户端";

inline constexpr size_t kMaxRecentLogs = 30;

// Appends the line and keeps only the newest kMaxRecentLogs, in arrival order.
void append_recent_log(AppStatusDto& status, std::string line);

void write_json(base::JsonWriter& out, const BenchHeroDto& hero);
void write_json(base::JsonWriter& out, const AppStatusDto& status);

// The database cell: readers copy the reference out and let go at once.
using DbCell = base::Synchronized<std::shared_ptr<const matcher::AugmentDatabase>, std::shared_mutex>;

// The five shared cells; copies share the same cells.
struct PanelCells {
  std::shared_ptr<base::Synchronized<sgp::MatchPanelSnapshot>> snapshot;
  std::shared_ptr<base::Synchronized<AppStatusDto>> status;
  std::shared_ptr<base::Synchronized<std::optional<matcher::HeroBuildInfo>>> hero_guide;
  std::shared_ptr<DbCell> db;
  std::shared_ptr<base::Synchronized<bool>> refresh_requested;

  static PanelCells create(AppStatusDto initial_status, std::shared_ptr<const matcher::AugmentDatabase> db);
};

// Bodies of "/api/status", "/api/match" and "/api/hud"; each holds its cell's
// lock only while the text is produced.
std::string status_body(const base::Synchronized<AppStatusDto>& status);
std::string match_body(const base::Synchronized<sgp::MatchPanelSnapshot>& snapshot);
std::string hud_body(const base::Synchronized<std::optional<matcher::HeroBuildInfo>>& hero_guide);

}  // namespace web_panel
