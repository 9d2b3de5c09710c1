/*
 * Loads and saves the map from puuid to stored rating. Reading goes from file to text to a strict
 * parse, in which one bad entry makes the whole result empty. Saving builds the full text first,
 * writes it beside the target and then renames it over the old file.
 */
#include "sgp/mmr_profile.h"

#include <cmath>
#include <fstream>
#include <set>
#include <system_error>

#include "base/json_fields.h"
#include "platform/paths.h"

namespace sgp {

void read_rating(base::json::Reader& r, float& out) {
  r.read(out);
  // A finite JSON number can be too large for a float: 1e39 exceeds the maximum of about 3.4e38.
  // An infinite result is refused here.
  if (!r.failed() && !std::isfinite(out)) r.fail("number out of range for a 32-bit rating");
}

void read_json(base::json::Reader& r, MmrProfileEntry& v) {
  base::json::read_fields(r, "MmrProfileEntry", v, base::json::RecordForm::ObjectOnly);
}

namespace {

void read_profiles(base::json::Reader& r, MmrProfiles& out) {
  std::set<std::string> seen;
  r.object("a map", [&](base::json::Reader& inner, std::string puuid) {
    // Assigning to the map would silently let the second entry replace the first, so repeated keys
    // are tracked and fail the parse.
    if (!seen.insert(puuid).second) {
      inner.fail("duplicate field `" + puuid + "`");
      return;
    }
    MmrProfileEntry entry;
    base::json::read_value(inner, entry);
    if (!inner.failed()) out[std::move(puuid)] = entry;
  });
}

}  // namespace

std::filesystem::path mmr_profile_path() { return platform::base_dir() / "data" / kMmrProfileFile; }

std::optional<MmrProfiles> parse_mmr_profiles(std::string_view text) {
  MmrProfiles profiles;
  if (!base::json::parse_with(text, [&](base::json::Reader& r) { read_profiles(r, profiles); })) return std::nullopt;
  return profiles;
}

std::string mmr_profiles_to_json(const MmrProfiles& profiles) {
  base::JsonWriter out(base::JsonWriter::Style::Pretty);
  out.begin_object();
  for (const auto& [puuid, entry] : profiles) {
    out.key(puuid);
    base::json::write_fields(out, entry);
  }
  out.end_object();
  return out.take();
}

MmrProfiles load_mmr_profiles(const std::filesystem::path& path) {
  auto text = base::json::read_utf8_file(path);
  if (!text) return {};
  // A caller can't tell a rejected file from a missing one: both give an empty map.
  return parse_mmr_profiles(*text).value_or(MmrProfiles{});
}

void save_mmr_profiles(const MmrProfiles& profiles, const std::filesystem::path& path) {
  const std::string text = mmr_profiles_to_json(profiles);
  std::filesystem::path temporary = path;
  // Appends to the file name, giving "mmr_profile.json.tmp" in the same folder, so the rename
  // stays within one directory.
  temporary += ".tmp";
  std::error_code ec;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closed before the test because buffered bytes may only be written now; a full disk could
    // otherwise go unnoticed and a cut-off file replace the good one.
    out.close();
    if (!out) {
      std::filesystem::remove(temporary, ec);
      return;
    }
  }
  std::filesystem::rename(temporary, path, ec);
  if (ec) std::filesystem::remove(temporary, ec);
}

void save_mmr_profiles(const MmrProfiles& profiles) { save_mmr_profiles(profiles, mmr_profile_path()); }

}  // namespace sgp
