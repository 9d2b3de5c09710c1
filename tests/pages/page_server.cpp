// The panel server of the page tests: the real web panel on a free loopback
// port, holding the sample statistics, the report of the real captured
// queue-2400 game, a status and a hero guide, and recording every command the
// pages send. A second loopback port takes the tests' orders:
//   PUT /status, PUT /match, PUT /hud   replace a cell with the JSON body
//                                       ("null" clears the guide)
//   GET /match/real                      the captured game's report as served
//   GET /match/preliminary               its first roster, before the players' data
//   GET /commands                        the commands received since the last call
//   GET /refresh                         {"requested":bool}, clearing the flag
//   GET /fixture/heroes, /fixture/augments_list, /fixture/hero_detail?id=
//                                        the data routes' bodies for the sample
//                                        statistics, as the panel answers them
// It prints {"panel":PORT,"control":PORT} on one line and runs until its
// standard input closes.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "fixture_json.h"
#include "matcher/database.h"
#include "matcher/hero_list.h"
#include "real_report.h"
#include "web_panel/handle.h"

namespace {

std::string describe(const tray::TrayCommand& command) {
  std::string text = tray::command_name(command);
  std::visit(
      [&](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        char number[32];
        if constexpr (std::is_same_v<T, tray::TrayCommand::SetHudScale>) {
          std::snprintf(number, sizeof number, "%g", static_cast<double>(value.scale));
          text += std::string(":") + number;
        } else if constexpr (std::is_same_v<T, tray::TrayCommand::SetAutoBenchSwap>) {
          text += value.on ? ":true" : ":false";
        } else if constexpr (std::is_same_v<T, tray::TrayCommand::SetTheme>) {
          text += value.dark ? ":dark" : ":light";
        } else if constexpr (std::is_same_v<T, tray::TrayCommand::AddBenchWish> ||
                             std::is_same_v<T, tray::TrayCommand::RemoveBenchWish>) {
          text += ":" + std::to_string(value.champion_id);
        } else if constexpr (std::is_same_v<T, tray::TrayCommand::AddPickedAugment> ||
                             std::is_same_v<T, tray::TrayCommand::RemovePickedAugment>) {
          text += ":" + value.name;
        } else if constexpr (std::is_same_v<T, tray::TrayCommand::SetBand>) {
          text += ":" + value.band;
        }
      },
      command.value);
  return text;
}

nlohmann::json read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  return nlohmann::json::parse(in);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: page_server DATA_DIR FIXTURES_DIR CAPTURE_DIR\n";
    return 2;
  }
  const std::filesystem::path data = argv[1], fixtures = argv[2], capture = argv[3];
  try {
    auto loaded = matcher::AugmentDatabase::load((data / "augments.json").string(), (data / "stats.json").string());
    if (!loaded) throw std::runtime_error(loaded.error());
    auto db = std::make_shared<const matcher::AugmentDatabase>(std::move(loaded.value()));
    const auto real_report = page_fixtures::real_game_report(capture, *db);
    const auto preliminary = page_fixtures::preliminary_game_report(capture, *db);

    auto [sender, receiver] = tray::command_channel();
    web_panel::ServerOptions options;
    options.port = 0;
    options.icon_map_candidates = std::vector<std::filesystem::path>{};
    // Nothing leaves the machine: icon documents and redirects go to a port
    // where nothing listens, and no crash.log of the working directory is read.
    options.outside.asset_cdn_base = "https://127.0.0.1:9";
    options.outside.crash_log_candidates = std::vector<std::filesystem::path>{};
    auto started = web_panel::WebPanelHandle::start(web_panel::PanelServices{nullptr, nullptr, db, sender},
                                                    page_fixtures::read_status(read_file(fixtures / "status.json")),
                                                    options);
    if (!started) throw std::runtime_error(started.error());
    auto panel = started.value();
    if (!panel->port()) throw std::runtime_error("the panel server did not start");
    panel->update_snapshot(real_report);
    panel->update_hero_guide(page_fixtures::read_guide(read_file(fixtures / "guide.json")));

    std::mutex commands_mutex;
    httplib::Server control;
    auto failing = [](httplib::Response& res, const std::exception& e) {
      res.status = 400;
      res.set_content(e.what(), "text/plain");
    };
    control.Put("/status", [&](const httplib::Request& req, httplib::Response& res) {
      try {
        auto status = page_fixtures::read_status(nlohmann::json::parse(req.body));
        panel->update_status([&](web_panel::AppStatusDto& s) { s = std::move(status); });
      } catch (const std::exception& e) {
        failing(res, e);
      }
    });
    control.Put("/match", [&](const httplib::Request& req, httplib::Response& res) {
      try {
        panel->update_snapshot(page_fixtures::read_snapshot(nlohmann::json::parse(req.body)));
      } catch (const std::exception& e) {
        failing(res, e);
      }
    });
    control.Put("/hud", [&](const httplib::Request& req, httplib::Response& res) {
      try {
        const auto body = nlohmann::json::parse(req.body);
        if (body.is_null()) {
          panel->update_hero_guide(std::nullopt);
        } else {
          panel->update_hero_guide(page_fixtures::read_guide(body));
        }
      } catch (const std::exception& e) {
        failing(res, e);
      }
    });
    control.Get("/match/real", [&](const httplib::Request&, httplib::Response& res) {
      res.set_content(page_fixtures::snapshot_text(real_report), "application/json");
    });
    control.Get("/match/preliminary", [&](const httplib::Request&, httplib::Response& res) {
      res.set_content(page_fixtures::snapshot_text(preliminary), "application/json");
    });
    control.Get("/commands", [&](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(commands_mutex);
      auto list = nlohmann::json::array();
      while (auto received = receiver.try_recv().value) list.push_back(describe(*received));
      res.set_content(list.dump(), "application/json");
    });
    control.Get("/refresh", [&](const httplib::Request&, httplib::Response& res) {
      res.set_content(nlohmann::json{{"requested", panel->take_refresh_request()}}.dump(), "application/json");
    });
    control.Get("/fixture/heroes", [&](const httplib::Request&, httplib::Response& res) {
      nlohmann::json body = {{"band", db->band}, {"heroes", db->list_heroes_summary()}, {"patch", db->patch}};
      res.set_content(body.dump(), "application/json");
    });
    control.Get("/fixture/augments_list", [&](const httplib::Request&, httplib::Response& res) {
      res.set_content(nlohmann::json(db->all_augment_names()).dump(), "application/json");
    });
    control.Get("/fixture/hero_detail", [&](const httplib::Request& req, httplib::Response& res) {
      const auto hero = db->get_hero_encyclopedia(std::atoi(req.get_param_value("id").c_str()));
      nlohmann::json body = hero ? nlohmann::json{{"hero", *hero}, {"ok", true}}
                                 : nlohmann::json{{"error", "未找到该英雄数据"}, {"ok", false}};
      res.set_content(body.dump(), "application/json");
    });
    const int control_port = control.bind_to_any_port("127.0.0.1");
    if (control_port <= 0) throw std::runtime_error("the control server did not start");

    std::thread stopper([&] {
      std::string line;
      while (std::getline(std::cin, line)) {
      }
      control.stop();
    });
    std::cout << nlohmann::json{{"panel", *panel->port()}, {"control", control_port}}.dump() << std::endl;
    control.listen_after_bind();
    stopper.join();
  } catch (const std::exception& e) {
    std::cerr << "page_server: " << e.what() << "\n";
    return 1;
  }
  // The panel's threads run for the life of the process.
  std::fflush(stdout);
  std::_Exit(0);
}
