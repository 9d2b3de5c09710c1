#include "fixture_json.h"

#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/fields.h"

namespace {

template <class T>
struct is_list : std::false_type {};
template <class T>
struct is_list<std::vector<T>> : std::true_type {};

// Reads a fixture value into `value`. A record is read by its field list (the
// one its writers walk): a key that is present sets its member, an absent one
// keeps the record's default. Lists read each element the same way.
template <class T>
void read_value(const nlohmann::json& j, T& value) {
  if constexpr (base::HasFields<T>) {
    if (!j.is_object()) throw std::runtime_error("a record must be an object, not " + j.dump());
    visit_fields(value, [&j](std::string_view key, auto& member, const auto&...) {
      if (auto it = j.find(key); it != j.end()) read_value(*it, member);
    });
  } else if constexpr (is_list<T>::value) {
    if (!j.is_array()) throw std::runtime_error("a list must be an array, not " + j.dump());
    value.clear();
    for (const auto& element : j) read_value(element, value.emplace_back());
  } else {
    j.get_to(value);
  }
}

template <class R>
R read_record(const nlohmann::json& j) {
  R record{};
  read_value(j, record);
  return record;
}

// Every key of `given` (recursively) must appear in what the real writer wrote.
void check_keys(const nlohmann::json& given, const nlohmann::json& written, const std::string& where) {
  if (given.is_object()) {
    if (!written.is_object()) throw std::runtime_error(where + " is not an object in the record");
    for (const auto& [key, value] : given.items()) {
      auto it = written.find(key);
      if (it == written.end()) throw std::runtime_error("unknown key " + where + "." + key);
      check_keys(value, *it, where + "." + key);
    }
  } else if (given.is_array() && written.is_array()) {
    for (size_t i = 0; i < given.size() && i < written.size(); ++i) {
      check_keys(given[i], written[i], where + "[" + std::to_string(i) + "]");
    }
  }
}

}  // namespace

namespace page_fixtures {

std::string status_text(const web_panel::AppStatusDto& status) {
  base::Synchronized<web_panel::AppStatusDto> cell(status);
  return web_panel::status_body(cell);
}

std::string snapshot_text(const sgp::MatchPanelSnapshot& snapshot) { return sgp::to_json_bytes(snapshot); }

web_panel::AppStatusDto read_status(const nlohmann::json& j) {
  auto status = read_record<web_panel::AppStatusDto>(j);
  check_keys(j, nlohmann::json::parse(status_text(status)), "status");
  return status;
}

sgp::MatchPanelSnapshot read_snapshot(const nlohmann::json& j) {
  auto snapshot = read_record<sgp::MatchPanelSnapshot>(j);
  check_keys(j, nlohmann::json::parse(snapshot_text(snapshot)), "match");
  return snapshot;
}

matcher::HeroBuildInfo read_guide(const nlohmann::json& j) {
  auto guide = read_record<matcher::HeroBuildInfo>(j);
  check_keys(j, nlohmann::json::parse(matcher::to_compact_json(guide)), "hud");
  return guide;
}

}  // namespace page_fixtures
