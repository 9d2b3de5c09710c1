#pragma once
// A fake game serving the Live Client Data API over HTTPS on 127.0.0.1 with a
// self-signed certificate and no authentication.
//
//   fakes::FakeLiveClient game;
//   game.set_all_game_data(fakes::real_live_client_reply("allgamedata-ranked.json"));
//   live_client::LiveClientOptions o;
//   o.base_url = game.base_url();

#include <string>

#include "fakes/https_server.h"

namespace fakes {

class FakeLiveClient {
 public:
  FakeLiveClient();

  HttpsServer& server() { return server_; }
  // "https://127.0.0.1:{port}", to stand for "https://127.0.0.1:2999".
  std::string base_url() const { return server_.url(); }
  // "/liveclientdata/allgamedata" and "/liveclientdata/playerlist"; replaceable at any time.
  void set_all_game_data(std::string body, int status = 200);
  void set_player_list(std::string body, int status = 200);

 private:
  HttpsServer server_;
};

// The text of a captured real reply in live-client-11.21/ (empty when unreadable).
std::string real_live_client_reply(const std::string& file_name);

}  // namespace fakes
