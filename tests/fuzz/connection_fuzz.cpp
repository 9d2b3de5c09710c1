// One whole connection of the panel server over a socket pair: the bytes are
// the peer's, sent and then ended, and the reply is read to its end while the
// handler runs. Routes that would reach the client, the gateway or the asset
// site are left out (there is none here to answer them).

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>
#include <thread>

#include "fuzz.h"
#include "matcher/database.h"
#include "web_panel/request.h"
#include "web_panel/routes.h"
#include "web_panel/server.h"

namespace {

constexpr std::array kOutside = {"/api/game?id=", "/api/lookup?name=", "/api/item/", "/api/spell/",
                                 "/api/augment/", "/api/augment_lg/", "/api/augment_by_name?name=", "/api/icon/"};

bool reaches_outside(std::string_view bytes) {
  web_panel::HeadScanner scanner;
  const auto end = scanner.scan(bytes);
  const std::string target = web_panel::request_target(web_panel::utf8_lossy(bytes.substr(0, end.value_or(bytes.size()))));
  const auto match = web_panel::match_route(target);
  if (!match.route) return false;
  for (std::string_view pattern : kOutside) {
    if (match.route->pattern == pattern) return true;
  }
  return false;
}

struct Served {
  tray::CommandReceiver commands;
  web_panel::ConnContext ctx;
};

Served& served() {
  static Served* s = [] {
    auto [sender, receiver] = tray::command_channel();
    auto db = matcher::AugmentDatabase::load(VORLINK_SOURCE_DIR "/data/augments.json",
                                             VORLINK_SOURCE_DIR "/data/stats.json");
    std::shared_ptr<const matcher::AugmentDatabase> shared =
        db ? std::make_shared<const matcher::AugmentDatabase>(std::move(db.value())) : nullptr;
    web_panel::AppStatusDto status;
    status.status_text = "待机中";
    auto* made = new Served{std::move(receiver), {}};
    made->ctx.cells = web_panel::PanelCells::create(status, shared);
    made->ctx.db = shared;
    made->ctx.icons = std::make_shared<web_panel::IconState>();
    made->ctx.commands = sender;
    made->ctx.io_timeout = std::chrono::milliseconds(2000);
    // Nothing outside this process is asked, even by a route missed above.
    web_panel::OutsideSources outside;
    outside.asset_cdn_base = "https://127.0.0.1:1";
    outside.crash_log_candidates = std::vector<std::filesystem::path>{};
    made->ctx.outside = std::make_shared<const web_panel::OutsideSources>(std::move(outside));
    return made;
  }();
  return *s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes = fuzz::as_text(data, size);
  if (reaches_outside(bytes)) return 0;
  Served& s = served();
  int ends[2];
  FUZZ_EXPECT(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0);
  platform::Socket server(ends[0]);
  platform::Socket peer(ends[1]);
  std::string reply;
  std::thread peer_side([&] {
    peer.set_timeouts(std::chrono::milliseconds(5000), std::chrono::milliseconds(5000));
    peer.send_all(bytes);
    ::shutdown(ends[1], SHUT_WR);
    char buffer[16384];
    for (;;) {
      const auto got = peer.receive_some(buffer, sizeof buffer);
      if (got <= 0) break;
      reply.append(buffer, static_cast<size_t>(got));
    }
  });
  web_panel::handle_conn(std::move(server), s.ctx);
  peer_side.join();
  // Every head that arrived gets exactly one reply, which begins with a status line.
  if (!bytes.empty()) FUZZ_EXPECT(reply.starts_with("HTTP/1.1 "));
  if (bytes.empty()) FUZZ_EXPECT(reply.empty());
  while (s.commands.try_recv().has_value()) {
  }
  return 0;
}
