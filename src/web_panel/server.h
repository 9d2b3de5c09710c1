#pragma once
// One connection of the panel server: what it is handed and how it is served.

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/socket.h"
#include "web_panel/handle.h"
#include "web_panel/icons.h"
#include "web_panel/routes.h"

namespace web_panel {

struct ConnContext {
  PanelCells cells;
  std::shared_ptr<lcu::LcuClient> lcu;
  std::shared_ptr<sgp::SgpFetcher> fetcher;
  std::shared_ptr<const matcher::AugmentDatabase> db;  // as it was when the connection was accepted
  std::shared_ptr<IconState> icons;
  tray::CommandSender commands;
  uint16_t port = kPanelPort;  // the port served, for the Host and Origin checks
};

// The most one receive takes in; the request line must be inside it.
inline constexpr size_t kRequestBufferSize = 8192;

// Reads one request, sends one reply and closes the connection.
void handle_conn(platform::Socket conn, const ConnContext& ctx);

// False for requests another site makes through the user's browser: a Host
// naming anything but this server, or, on a route that acts, a cross-site fetch.
bool request_allowed(std::string_view request_text, bool acts, uint16_t port);

}  // namespace web_panel
