// The real panel server with fixture data, for the page tests: serves the
// embedded pages and the JSON API on 127.0.0.1 and reports what the pages
// ask of the program on standard output.
//
//   web_panel_fixture_server [--port N] [--status status.json] [--match match.json]
//                            [--hud guide.json] [--augments augments.json --stats stats.json]
//
// Prints {"port":N} first, then one JSON line per event:
//   {"command":"SetHudScale","value":0.85}   a command the panel sent
//   {"refresh":true}                          the page asked for a report refresh
//   {"error":"..."}                           a control line could not be applied
// Control lines on standard input publish new fixtures while it runs:
//   status <file> | match <file> | hud <file> | hud none | log <text> | quit
// End of input ends the program.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <variant>

#include <nlohmann/json.hpp>

#include "base/file.h"
#include "base/json_fields.h"
#include "matcher/database.h"
#include "matcher/hero_guide.h"
#include "sgp/records.h"
#include "web_panel/handle.h"

// Strict readers for the fixture files, from each record's field list.
namespace sgp {
void read_json(base::json::Reader& r, MiniMatch& v) { base::json::read_fields(r, "MiniMatch", v); }
void read_json(base::json::Reader& r, PlayerReport& v) { base::json::read_fields(r, "PlayerReport", v); }
void read_json(base::json::Reader& r, MatchPanelSnapshot& v) { base::json::read_fields(r, "MatchPanelSnapshot", v); }
}  // namespace sgp
namespace matcher {
void read_json(base::json::Reader& r, AugmentBuildRec& v) { base::json::read_fields(r, "AugmentBuildRec", v); }
void read_json(base::json::Reader& r, HeroBuildInfo& v) { base::json::read_fields(r, "HeroBuildInfo", v); }
}  // namespace matcher
namespace web_panel {
void read_json(base::json::Reader& r, BenchHeroDto& v) { base::json::read_fields(r, "BenchHeroDto", v); }
void read_json(base::json::Reader& r, AppStatusDto& v) { base::json::read_fields(r, "AppStatusDto", v); }
}  // namespace web_panel

namespace {

std::mutex output_mutex;

void emit(const nlohmann::json& line) {
  std::lock_guard lock(output_mutex);
  std::cout << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
}

// The command's one payload, or null for the commands without one.
nlohmann::json payload(const tray::TrayCommand& command) {
  return std::visit(
      [](const auto& c) -> nlohmann::json {
        if constexpr (requires { c.scale; }) return c.scale;
        else if constexpr (requires { c.on; }) return c.on;
        else if constexpr (requires { c.champion_id; }) return c.champion_id;
        else if constexpr (requires { c.own_team; }) return c.own_team;
        else if constexpr (requires { c.held; }) return c.held;
        else if constexpr (requires { c.name; }) return c.name;
        else if constexpr (requires { c.dark; }) return c.dark;
        else if constexpr (requires { c.band; }) return c.band;
        else return nullptr;
      },
      command.value);
}

template <class T>
base::Result<T> read_fixture(const std::string& path) {
  auto text = base::read_file(path);
  if (!text) return base::err(path + ": " + text.error());
  auto value = base::json::parse<T>(*text);
  if (!value) return base::err(path + ": " + value.error());
  return value;
}

bool publish(web_panel::WebPanelHandle& panel, const std::string& what, const std::string& argument) {
  if (what == "status") {
    auto status = read_fixture<web_panel::AppStatusDto>(argument);
    if (!status) return emit({{"error", status.error()}}), false;
    panel.update_status([&](web_panel::AppStatusDto& s) { s = std::move(status.value()); });
  } else if (what == "match") {
    auto snapshot = read_fixture<sgp::MatchPanelSnapshot>(argument);
    if (!snapshot) return emit({{"error", snapshot.error()}}), false;
    panel.update_snapshot(std::move(snapshot.value()));
  } else if (what == "hud" && argument == "none") {
    panel.update_hero_guide(std::nullopt);
  } else if (what == "hud") {
    auto guide = read_fixture<matcher::HeroBuildInfo>(argument);
    if (!guide) return emit({{"error", guide.error()}}), false;
    panel.update_hero_guide(std::move(guide.value()));
  } else if (what == "log") {
    panel.push_log(argument);
  } else {
    emit({{"error", "unknown control line: " + what}});
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  web_panel::ServerOptions options;
  options.port = 0;
  options.icon_map_candidates = std::vector<std::filesystem::path>{};
  // A test server reaches nothing outside the machine.
  options.outside.asset_cdn_base = "https://127.0.0.1:9";
  options.outside.crash_log_candidates = std::vector<std::filesystem::path>{};
  std::vector<std::pair<std::string, std::string>> fixtures;
  std::string augments_path, stats_path;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const std::string value = argv[i + 1];
    if (flag == "--port") options.port = static_cast<uint16_t>(std::stoi(value));
    else if (flag == "--augments") augments_path = value;
    else if (flag == "--stats") stats_path = value;
    else if (flag.starts_with("--")) fixtures.emplace_back(flag.substr(2), value);
  }

  std::shared_ptr<const matcher::AugmentDatabase> db;
  if (!augments_path.empty() && !stats_path.empty()) {
    auto loaded = matcher::AugmentDatabase::load(augments_path, stats_path);
    if (!loaded) {
      std::fprintf(stderr, "%s\n", loaded.error().c_str());
      return 1;
    }
    db = std::make_shared<const matcher::AugmentDatabase>(std::move(loaded.value()));
  }

  auto [sender, receiver] = tray::command_channel();
  auto started = web_panel::WebPanelHandle::start(web_panel::PanelServices{nullptr, nullptr, db, sender},
                                                  web_panel::AppStatusDto{}, options);
  if (!started || !started.value()->port()) {
    std::fprintf(stderr, "cannot serve port %u\n", static_cast<unsigned>(options.port));
    return 1;
  }
  auto panel = started.value();
  for (const auto& [what, path] : fixtures) {
    if (!publish(*panel, what, path)) return 1;
  }
  emit({{"port", *panel->port()}});

  std::thread([receiver = std::move(receiver), panel]() mutable {
    for (;;) {
      auto received = receiver.recv_timeout(std::chrono::milliseconds(20));
      if (received.has_value()) {
        const auto& command = *received.value;
        emit({{"command", tray::command_name(command)}, {"value", payload(command)}});
      }
      if (panel->take_refresh_request()) emit({{"refresh", true}});
    }
  }).detach();

  std::string line;
  while (std::getline(std::cin, line)) {
    if (line == "quit") break;
    const size_t space = line.find(' ');
    publish(*panel, line.substr(0, space), space == std::string::npos ? "" : line.substr(space + 1));
  }
  return 0;
}
