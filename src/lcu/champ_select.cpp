/*
 * Reads champion-select JSON in two stages: a strict pass turns it into typed records and rejects
 * the whole session on a wrongly typed member, then a second pass finds the local player's slot by
 * cell id and gathers the usable bench ids. Missing values stay empty optionals between the
 * stages, so the second decides which of them matter. The pickable list is read separately and
 * leniently, skipping unsuitable elements.
 */
#include "lcu/champ_select.h"

#include <limits>

namespace lcu {

namespace {

using nlohmann::json;

// An integer value within [lo, hi]; absent for any other value.
std::optional<int64_t> integer_in(const json& v, int64_t lo, int64_t hi) {
  // Must come before the signed branch: the library's is_number_integer is also true for unsigned
  // values, and reading one above the int64 maximum as signed would wrap.
  if (v.is_number_unsigned()) {
    auto u = v.get<uint64_t>();
    // The lower bound is compared only when positive, since a negative one cast to unsigned
    // becomes huge and would reject every value. The upper bound must not be negative, for the
    // same reason.
    if (u > static_cast<uint64_t>(hi) || (lo > 0 && u < static_cast<uint64_t>(lo))) return std::nullopt;
    return static_cast<int64_t>(u);
  }
  if (v.is_number_integer()) {
    auto i = v.get<int64_t>();
    if (i < lo || i > hi) return std::nullopt;
    return i;
  }
  // Floating-point numbers end here too, so 1.0 is not accepted as 1.
  return std::nullopt;
}

// Reads an optional integer member; false when present with the wrong kind.
template <class Int>
bool read_optional(const json& object, const char* key, std::optional<Int>& out) {
  auto it = object.find(key);
  // Null counts as absent and leaves the optional empty, unlike in read_list, where null fails.
  if (it == object.end() || it->is_null()) return true;
  auto n = integer_in(*it, std::numeric_limits<Int>::min(), std::numeric_limits<Int>::max());
  if (!n) return false;
  out = static_cast<Int>(*n);
  return true;
}

// Reads a list member: absent gives empty, null or a non-array fails.
template <class Item, class ReadItem>
bool read_list(const json& object, const char* key, std::vector<Item>& out, ReadItem read_item) {
  auto it = object.find(key);
  if (it == object.end()) return true;
  if (!it->is_array()) return false;
  for (const auto& element : *it) {
    auto item = read_item(element);
    // One unreadable element fails the whole list. Items already appended stay in the output, so
    // the caller must discard it on failure.
    if (!item) return false;
    out.push_back(std::move(*item));
  }
  return true;
}

std::optional<TeamMember> read_team_member(const json& v) {
  if (!v.is_object()) return std::nullopt;
  TeamMember m;
  if (!read_optional(v, "cellId", m.cellId) || !read_optional(v, "championId", m.championId)) return std::nullopt;
  return m;
}

// Both forms end in the same record: {"championId": 5} and a bare 5 each give id 5. An object
// without an id is still a valid entry, with an empty id, whereas a bare null is rejected.
std::optional<BenchChampion> read_bench_champion(const json& v) {
  if (v.is_object()) {
    BenchChampion b;
    if (read_optional(v, "championId", b.championId)) return b;
    return std::nullopt;
  }
  if (auto id = integer_in(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max())) {
    return BenchChampion{static_cast<int32_t>(*id)};
  }
  return std::nullopt;
}

}  // namespace

// Members other than the three read here are ignored, whatever their type. A session lacking all
// three is still accepted, as an empty record.
std::optional<ChampSelectSession> read_champ_select_session(const json& value) {
  if (!value.is_object()) return std::nullopt;
  ChampSelectSession s;
  if (!read_optional(value, "localPlayerCellId", s.localPlayerCellId)) return std::nullopt;
  if (!read_list(value, "myTeam", s.myTeam, read_team_member)) return std::nullopt;
  if (!read_list(value, "benchChampions", s.benchChampions, read_bench_champion)) return std::nullopt;
  return s;
}

std::optional<ChampSelectResult> champ_select_result(const ChampSelectSession& session) {
  if (!session.localPlayerCellId) return std::nullopt;
  const TeamMember* own = nullptr;
  for (const auto& member : session.myTeam) {
    // A member without a cell id can never match; the first match wins.
    if (member.cellId && *member.cellId == *session.localPlayerCellId) {
      own = &member;
      break;
    }
  }
  // An id of 0 or below counts as no champion, and then no bench is reported either.
  if (!own || !own->championId || *own->championId < 1) return std::nullopt;
  ChampSelectResult result;
  result.own_champion_id = *own->championId;
  for (const auto& bench : session.benchChampions) {
    // Entries without a usable id are skipped, so positions in the result can differ from those in
    // the session's bench: 12, 0, 30 gives 12, 30.
    if (bench.championId && *bench.championId >= 1) result.bench_ids.push_back(*bench.championId);
  }
  return result;
}

std::vector<int32_t> pickable_champion_ids(const json& value) {
  std::vector<int32_t> ids;
  // A value that is not an array gives the same empty list as an array without usable ids, so
  // callers cannot tell them apart.
  if (!value.is_array()) return ids;
  for (const auto& element : value) {
    if (auto id = integer_in(element, 1, std::numeric_limits<int32_t>::max())) ids.push_back(static_cast<int32_t>(*id));
  }
  return ids;
}

}  // namespace lcu
