/*
 * Loads the two JSON files into one AugmentDatabase, reading and parsing the augment file before
 * the statistics file. The first step that fails ends the load with a message naming that step, so
 * a broken augment file hides any problem in the second.
 */
#include "matcher/database.h"

#include <filesystem>

#include "base/json_strict.h"
#include "base/utf8_path.h"
#include "matcher/readers.h"

namespace matcher {
base::Result<AugmentDatabase> AugmentDatabase::load(std::string augments_path, std::string stats_path) {
  auto augments_text = base::json::read_utf8_file(base::path_from_utf8(augments_path));
  if (!augments_text) return base::err("无法读取沃林词库 " + augments_path + ": " + augments_text.error());
  auto augments_file = base::json::parse<AugmentsFile>(*augments_text);
  if (!augments_file) return base::err("解析词库失败: " + augments_file.error());

  auto stats_text = base::json::read_utf8_file(base::path_from_utf8(stats_path));
  if (!stats_text) return base::err("无法读取统计数据 " + stats_path + ": " + stats_text.error());
  auto stats_file = base::json::parse<StatsFile>(*stats_text);
  if (!stats_file) return base::err("解析统计数据失败: " + stats_file.error());

  // Filled only after both files have parsed, so a caller never receives a partly loaded database.
  AugmentDatabase db;
  db.patch = std::move(stats_file->patch);
  db.band = stats_file->band.empty() ? "normal" : std::move(stats_file->band);
  db.augments = std::move(augments_file->augments);
  db.champions = std::move(stats_file->champions);
  db.global_fallback = std::move(stats_file->global_fallback);
  return db;
}

}  // namespace matcher
