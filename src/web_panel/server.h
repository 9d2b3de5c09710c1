#pragma once
// One connection of the panel server: what it is handed and how it is served.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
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
  std::chrono::milliseconds io_timeout{5000};  // for the whole request head, then for each send
  std::shared_ptr<const SiteTargets> sites = std::make_shared<const SiteTargets>();
  std::function<void(const std::string& address)> open_address;
  std::shared_ptr<const OutsideSources> outside = std::make_shared<const OutsideSources>();
};

// What arrived of a request head.
struct HeadRead {
  enum Outcome {
    Complete,    // `bytes` is the head, blank line included
    Silent,      // nothing arrived before the peer closed or the time ran out
    Unfinished,  // the peer closed or the time ran out before the head ended
    TooLarge,    // kMaxHeadSize bytes without the end of a head
  };
  Outcome outcome = Silent;
  std::string bytes;
};

// Receives until the head has ended, within `limit` in all.
HeadRead read_head(platform::Socket& conn, std::chrono::milliseconds limit);

// Checks and routes a complete head and sends its one reply, or answers an
// unfinished or malformed head (head_is_well_formed) "400 Bad Request" and
// one too large "431"; a silent peer
// gets no reply. Nothing acts on a head that is not complete. The connection
// stays open for its caller to drain and close.
void respond_to_head(platform::Socket& conn, const HeadRead& head, const ConnContext& ctx);
// The reply to an unfinished or too large head; nothing for the other outcomes.
void write_refusal(platform::Socket& conn, HeadRead::Outcome outcome);

// respond_to_head, then reads what the peer still sends for a short while and
// closes the connection.
void answer_head(platform::Socket conn, const HeadRead& head, const ConnContext& ctx);

// Reads one request head, sends one reply and closes the connection, all on
// the calling thread (the server itself gathers heads in its connection loop).
void handle_conn(platform::Socket conn, const ConnContext& ctx);

// False for requests another site makes through the user's browser: a Host
// naming anything but this server, or, on a route that acts, a cross-site fetch.
bool request_allowed(std::string_view request_text, bool acts, uint16_t port);

}  // namespace web_panel
