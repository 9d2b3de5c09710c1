// A fake game client whose player waits in the lobby: prints the folder of
// its lockfile, then serves until stdin closes.

#include <iostream>
#include <string>

#include "fakes/fake_client_api.h"

int main() {
  fakes::FakeClientApi client;
  client.server().serve("/lol-gameflow/v1/gameflow-phase", 200, R"("Lobby")");
  client.server().serve("/lol-gameflow/v1/session", 200, R"({"phase":"Lobby"})");
  client.server().serve("/lol-champ-select/v1/session", 404, R"({"httpStatus":404,"message":"No active delegate"})");
  client.server().serve("/lol-summoner/v1/current-summoner", 200,
                        R"({"puuid":"00000000-0000-0000-0000-000000000001","gameName":"Bench","tagLine":"0001"})");
  std::cout << client.lockfile_dir().string() << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  return 0;
}
