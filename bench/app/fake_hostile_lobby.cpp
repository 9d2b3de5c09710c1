// A fake game client whose player waits in the lobby and whose replies can
// turn hostile: prints the folder of its lockfile, then serves until stdin
// closes. A line "hostile" makes every reply the next of the hostile kinds
// (fakes/hostile_replies.h), "sane" makes them sane again and prints how
// many hostile replies went out.

#include <atomic>
#include <iostream>
#include <map>
#include <string>

#include "fakes/fake_client_api.h"
#include "fakes/hostile_replies.h"

int main() {
  const std::map<std::string, std::string> sane = {
      {"/lol-gameflow/v1/gameflow-phase", R"("Lobby")"},
      {"/lol-gameflow/v1/session", R"({"phase":"Lobby"})"},
      {"/lol-summoner/v1/current-summoner",
       R"({"puuid":"00000000-0000-0000-0000-000000000001","gameName":"Bench","tagLine":"0001"})"},
  };
  std::atomic<bool> hostile{false};
  std::atomic<std::size_t> hostile_sent{0};
  fakes::FakeClientApi client;
  client.server().on_get(".*", [&](const httplib::Request& req, httplib::Response& res) {
    if (hostile) {
      fakes::answer_hostile(fakes::hostile_reply(hostile_sent++), res);
      return;
    }
    auto found = sane.find(req.path);
    if (found == sane.end()) {
      res.status = 404;
      res.set_content(R"({"httpStatus":404,"message":"No active delegate"})", "application/json");
      return;
    }
    res.set_content(found->second, "application/json");
  });
  std::cout << client.lockfile_dir().string() << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line == "hostile") hostile = true;
    if (line == "sane") {
      hostile = false;
      std::cout << hostile_sent.load() << std::endl;
    }
  }
  return 0;
}
