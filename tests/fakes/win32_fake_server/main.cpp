// Serves the fake HTTPS servers that the Windows tests talk to and writes
// what they need to know (ports, the test CA's file) as NAME=VALUE lines to
// the file given as the only argument, then serves until killed.
//
//   win32_fake_server /path/to/fakes.env

#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "fakes/agent_scene.h"
#include "fakes/fake_client_api.h"
#include "fakes/fake_release_source.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: win32_fake_server FILE\n";
    return 2;
  }
  std::signal(SIGPIPE, SIG_IGN);
  // Blocked before any server thread starts, so that only sigwait below sees them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  fakes::AgentScene scene;
  // The updater's release places, scripted by the tests themselves.
  fakes::FakeReleaseSource release_source(scene.ca());
  // A game client at rest in its lobby, for the packaged program to find
  // through the lockfile in CLIENT_LOCKFILE_DIR.
  fakes::FakeClientApi client;
  client.server().serve("/lol-gameflow/v1/gameflow-phase", 200, R"("None")");
  client.server().serve("/lol-gameflow/v1/session", 200, R"({"phase":"None"})");

  {
    std::ofstream out(std::string(argv[1]) + ".part");
    for (const auto& [name, value] : scene.entries()) out << name << "=" << value << "\n";
    out << "RELEASE_SOURCE_PORT=" << release_source.port() << "\n";
    out << "CLIENT_PORT=" << client.port_text() << "\n";
    out << "CLIENT_LOCKFILE_DIR=" << client.lockfile_dir().string() << "\n";
  }
  std::rename((std::string(argv[1]) + ".part").c_str(), argv[1]);

  int received = 0;
  sigwait(&stop_signals, &received);
  return 0;  // the servers stop and the CA file goes with the destructors
}
