// Runs the panel server alone on the port given (0: any free port), prints
// the port it serves and keeps serving until killed.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "sample_status.h"
#include "web_panel/handle.h"

int main(int argc, char** argv) {
  web_panel::ServerOptions options;
  options.port = static_cast<uint16_t>(argc > 1 ? std::atoi(argv[1]) : 0);
  options.icon_map_candidates = std::vector<std::filesystem::path>{};
  auto [sender, receiver] = tray::command_channel();
  auto started = web_panel::WebPanelHandle::start(web_panel::PanelServices{nullptr, nullptr, nullptr, sender},
                                                  web_panel::bench::sample_status(), options);
  if (!started.ok()) {
    std::fprintf(stderr, "%s\n", started.error().c_str());
    return 1;
  }
  const auto& handle = started.value();
  if (!handle->port()) {
    std::fprintf(stderr, "cannot listen on port %u\n", options.port);
    return 1;
  }
  std::printf("%u\n", *handle->port());
  std::fflush(stdout);
  for (;;) {
    std::this_thread::sleep_for(std::chrono::seconds(60));
    while (receiver.try_recv().has_value()) {
    }
  }
}
