/*
 * Serves two live-game paths with text that tests can swap at any time; the constructor installs
 * the state before a game by calling the same setters.
 */
#include "fakes/fake_live_client.h"

#include "support/files.h"

namespace fakes {

FakeLiveClient::FakeLiveClient() {
  // Before any game data exists the real API answers 404 with an error document.
  set_all_game_data(R"({"errorCode":"RESOURCE_NOT_FOUND","httpStatus":404,"message":"No game data"})", 404);
  set_player_list("[]");
}

void FakeLiveClient::set_all_game_data(std::string body, int status) {
  server_.serve("/liveclientdata/allgamedata", status, std::move(body));
}

void FakeLiveClient::set_player_list(std::string body, int status) {
  server_.serve("/liveclientdata/playerlist", status, std::move(body));
}

std::string real_live_client_reply(const std::string& file_name) {
#ifdef VORLINK_REAL_FIXTURES_DIR
  return test_support::real_fixture("live-client-11.21/" + file_name);
#else
  (void)file_name;
  // Without the fixtures folder configured at build time, callers get an empty string instead of a
  // recorded reply.
  return {};
#endif
}

}  // namespace fakes
