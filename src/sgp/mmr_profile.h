#pragma once
// mmr_profile.json: the stored rating of each local account, in the "data"
// folder of the base directory. Read strictly (any deviation rejects the whole
// file), written pretty and replaced through a temporary file so a torn write
// never leaves a file that the next start would reject.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "sgp/records.h"

namespace sgp {

using MmrProfiles = std::map<std::string, MmrProfileEntry>;

inline constexpr const char* kMmrProfileFile = "mmr_profile.json";

// {base dir}/data/mmr_profile.json, computed anew at each call.
std::filesystem::path mmr_profile_path();

// Strict reading; nothing when the text is rejected.
std::optional<MmrProfiles> parse_mmr_profiles(std::string_view text);
// Pretty form with two-space indent, entry members in declaration order.
std::string mmr_profiles_to_json(const MmrProfiles& profiles);

// Empty when the file is missing, unreadable or rejected.
MmrProfiles load_mmr_profiles(const std::filesystem::path& path);

// Writes the whole map; failures are ignored (the "data" folder is not created).
void save_mmr_profiles(const MmrProfiles& profiles, const std::filesystem::path& path);
void save_mmr_profiles(const MmrProfiles& profiles);


}  // namespace sgp
