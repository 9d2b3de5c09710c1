#pragma once
// The web panel: the loopback HTTP server behind the main window and the HUD,
// and the handle through which the backend publishes to it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/log_mirror.h"
#include "base/result.h"
#include "platform/http_agent.h"
#include "tray/command.h"
#include "web_panel/state.h"

namespace lcu {
class LcuClient;
}
namespace sgp {
class SgpFetcher;
}

namespace web_panel {

inline constexpr uint16_t kPanelPort = 17320;

// What every connection is handed besides the panel's cells.
struct PanelServices {
  std::shared_ptr<lcu::LcuClient> lcu;  // null without a client API connection
  std::shared_ptr<sgp::SgpFetcher> fetcher;
  std::shared_ptr<const matcher::AugmentDatabase> db;
  tray::CommandSender commands;
};

// The addresses "/api/open_site?site=" opens, by key.
using SiteTargets = std::map<std::string, std::string, std::less<>>;
SiteTargets default_site_targets();

// Where the icon proxy and the diagnostics report look beyond the panel.
struct OutsideSources {
  // The public asset CDN (scheme and host, no trailing "/"): icons the client
  // cannot give, and its game-data documents when the client gives none.
  std::string asset_cdn_base = "https://raw.communitydragon.org";
  // The agent each CDN document is fetched with (a new one per fetch).
  platform::HttpAgentOptions cdn_agent = default_cdn_agent_options();
  // Where crash.log is looked for; unset: the working directory, then beside
  // the executable.
  std::optional<std::vector<std::filesystem::path>> crash_log_candidates;

  // Certificates and host names checked, redirects followed, 4 s to connect
  // and 8 s for each read.
  static platform::HttpAgentOptions default_cdn_agent_options();
};

struct ServerOptions {
  uint16_t port = kPanelPort;  // 0: any free port (tests)
  // Where icon_map.json is looked for; by default the working directory's
  // data folder, then the executable's.
  std::optional<std::vector<std::filesystem::path>> icon_map_candidates;
  // Threads serving complete requests at once; further complete requests
  // wait for one. Connections still sending their request take no thread.
  size_t max_handlers = 64;
  // Connections held open at once; beyond it the oldest are closed first.
  // None: near the descriptor limit, which start raises to its hard limit.
  std::optional<size_t> max_open;
  // The whole request head must arrive within this long (a silent peer is
  // closed, a stalled one answered 400); each send of a reply gets as long.
  std::chrono::milliseconds io_timeout{5000};
  SiteTargets site_targets = default_site_targets();
  // Hands an address to the system's default handler (browser, mail program)
  // as one argument; empty: outside sites are not opened.
  std::function<void(const std::string& address)> open_address;
  OutsideSources outside;
};

// Serving on another port: ServerOptions::port (0 picks a free one, which
// port() then names); the page tests run the real server that way
// (tests/pages/page_server.cpp).
class WebPanelHandle final : public base::LogMirror {
 public:
  // Creates the cells, preloads icon_map.json and serves 127.0.0.1:17320 on
  // threads of its own. A port that cannot be bound leaves the panel without
  // a server; nothing is reported. Fails only when the server's thread cannot
  // be started, which the program does not survive.
  static base::Result<std::shared_ptr<WebPanelHandle>> start(std::shared_ptr<lcu::LcuClient> lcu,
                                                             std::shared_ptr<sgp::SgpFetcher> fetcher,
                                                             std::shared_ptr<const matcher::AugmentDatabase> db,
                                                             tray::CommandSender commands,
                                                             AppStatusDto initial_status);
  static base::Result<std::shared_ptr<WebPanelHandle>> start(PanelServices services, AppStatusDto initial_status,
                                                             ServerOptions options);

  sgp::MatchPanelSnapshot get_snapshot() const;
  void clear_snapshot();
  void update_snapshot(sgp::MatchPanelSnapshot snapshot);
  void update_hero_guide(std::optional<matcher::HeroBuildInfo> guide);

  template <class Change>
  void update_status(Change&& change) {
    cells_.status->with_lock(std::forward<Change>(change));
  }

  void push_log(const std::string& line) override;
  bool take_refresh_request();
  void update_db(std::shared_ptr<const matcher::AugmentDatabase> db);

  // The port being served, or nothing when the bind failed.
  std::optional<uint16_t> port() const { return port_; }
  const PanelCells& cells() const { return cells_; }

  explicit WebPanelHandle(PanelCells cells, std::optional<uint16_t> port)
      : cells_(std::move(cells)), port_(port) {}

 private:
  PanelCells cells_;
  std::optional<uint16_t> port_;
};

}  // namespace web_panel
