/*
 * Starts the panel server, answers its connections and gives the rest of the program a handle to
 * feed it. WebPanelHandle::start binds a loopback port and hands the listener and a connection
 * context to a detached loop thread. A connection's head is read under a deadline, checked,
 * matched to a route and passed to that route's handler, and the socket is drained before it
 * closes. The handle's methods and the handlers meet in the PanelCells, which both sides share.
 * Headers are examined only once the head is known to be complete and well formed.
 */
#include "web_panel/server.h"

#include <chrono>
#include <tuple>

#include "base/thread.h"
#include "web_panel/connection_loop.h"
#include "web_panel/embedded.h"
#include "web_panel/handlers.h"
#include "web_panel/reply.h"
#include "web_panel/request.h"

namespace web_panel {

namespace {

// Reading what the peer still sends after the reply keeps the close from
// turning into a reset that could throw the reply away unread. The reading is
// bounded in bytes and in total time, so a peer that keeps trickling bytes
// cannot hold the connection's thread.
void drain_and_close(platform::Socket& conn) {
  using std::chrono::milliseconds;
  const auto deadline = std::chrono::steady_clock::now() + milliseconds(200);
  char scratch[4096];
  for (size_t total = 0; total < 64 * 1024;) {
    // Rounding up keeps a remainder under a millisecond from counting as 0, so the test below
    // fires only once the deadline has passed, and no zero timeout is set. The timeout shrinks
    // with each pass; a fixed one would start anew with every byte.
    const auto left =
        std::chrono::ceil<milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= milliseconds(0)) break;
    conn.set_timeouts(left, left);
    const auto got = conn.receive_some(scratch, sizeof scratch);
    if (got <= 0) break;
    total += static_cast<size_t>(got);
  }
  conn.close();
}

}  // namespace

void serve_embedded(platform::Socket& conn, std::string_view path, std::string_view content_type) {
  if (const auto bytes = embedded_file(path)) {
    write_response(conn, "200 OK", content_type, *bytes);
  } else {
    write_not_found(conn);
  }
}

void serve_status(platform::Socket& conn, const ConnContext& ctx, std::string_view) {
  write_response(conn, "200 OK", kJson, status_body(*ctx.cells.status));
}

void serve_match(platform::Socket& conn, const ConnContext& ctx, std::string_view) {
  write_response(conn, "200 OK", kJson, match_body(*ctx.cells.snapshot));
}

void serve_hud(platform::Socket& conn, const ConnContext& ctx, std::string_view) {
  write_response(conn, "200 OK", kJson, hud_body(*ctx.cells.hero_guide));
}

// Absent headers pass, and each repeated one must pass. On port 8080 "LocalHost:8080" is accepted
// as Host and plain "localhost" is not. Host is checked for reading routes too, because a page
// loaded under a foreign name that resolves to this machine still sends that name.
bool request_allowed(std::string_view request_text, bool acts, uint16_t port) {
  const std::string port_text = std::to_string(port);
  for (const auto& host : header_values(request_text, "Host")) {
    if (!equals_ignoring_ascii_case(host, "127.0.0.1:" + port_text) &&
        !equals_ignoring_ascii_case(host, "localhost:" + port_text)) {
      return false;
    }
  }
  if (!acts) return true;
  for (const auto& site : header_values(request_text, "Sec-Fetch-Site")) {
    if (site != "same-origin" && site != "none") return false;
  }
  for (const auto& origin : header_values(request_text, "Origin")) {
    if (origin != "http://127.0.0.1:" + port_text) return false;
  }
  return true;
}

HeadRead read_head(platform::Socket& conn, std::chrono::milliseconds limit) {
  using std::chrono::milliseconds;
  // One deadline covers the whole head, so arrival in small pieces does not extend it.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  HeadRead read;
  read.bytes.resize(kMaxHeadSize);
  size_t used = 0;
  HeadScanner scanner;
  while (used < kMaxHeadSize) {
    const auto left = std::chrono::ceil<milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= milliseconds(0) || !conn.set_timeouts(left, left)) break;
    const auto got = conn.receive_some(read.bytes.data() + used, kMaxHeadSize - used);
    if (got <= 0) break;
    used += static_cast<size_t>(got);
    // The scanner keeps its place, so it is given the received text from the start each time.
    // Scanning before the size is tested again lets a head that ends exactly at kMaxHeadSize count
    // as complete.
    if (const auto length = scanner.scan(std::string_view(read.bytes).substr(0, used))) {
      // Cuts off anything that arrived after the blank line, such as a body.
      read.bytes.resize(*length);
      read.outcome = HeadRead::Complete;
      return read;
    }
  }
  // No bytes at all is Silent, 16384 bytes without the blank line is TooLarge, and 300 bytes
  // followed by a timeout or a close is Unfinished.
  read.outcome = used == 0 ? HeadRead::Silent : used == kMaxHeadSize ? HeadRead::TooLarge : HeadRead::Unfinished;
  read.bytes.resize(used);
  return read;
}

void write_refusal(platform::Socket& conn, HeadRead::Outcome outcome) {
  if (outcome == HeadRead::Unfinished) {
    write_response(conn, "400 Bad Request", kText, "Bad Request");
  } else if (outcome == HeadRead::TooLarge) {
    write_response(conn, "431 Request Header Fields Too Large", kText, "Request Header Fields Too Large");
  }
}

void respond_to_head(platform::Socket& conn, const HeadRead& head, const ConnContext& ctx) {
  if (head.outcome == HeadRead::Silent) return;  // closed unanswered
  // read_head left the socket with the remainder of its deadline as the timeout; the reply gets
  // the full time again.
  conn.set_timeouts(ctx.io_timeout, ctx.io_timeout);
  if (head.outcome != HeadRead::Complete) {
    write_refusal(conn, head.outcome);
  } else if (!head_is_well_formed(head.bytes)) {
    // Such a head could hide an Origin or Host line from the checks below.
    write_response(conn, "400 Bad Request", kText, "Bad Request");
  } else {
    const std::string request = utf8_lossy(head.bytes);
    const std::string target = request_target(request);
    // Matched before the permission check because that check needs the acts flag. An unknown
    // target is checked like a reading one, so a wrong Host gives 403 and not 404.
    const RouteMatch match = match_route(target);  // its parameters point into `target`
    if (!request_allowed(request, match.route && match.route->acts, ctx.port)) {
      write_response(conn, "403 Forbidden", kText, "Forbidden");
    } else if (match.route) {
      match.route->handler(conn, ctx, match.params);
    } else {
      write_not_found(conn);
    }
  }
}

void answer_head(platform::Socket conn, const HeadRead& head, const ConnContext& ctx) {
  respond_to_head(conn, head, ctx);
  if (head.outcome != HeadRead::Silent) drain_and_close(conn);
}

void handle_conn(platform::Socket conn, const ConnContext& ctx) {
  const HeadRead head = read_head(conn, ctx.io_timeout);
  answer_head(std::move(conn), head, ctx);
}

std::optional<std::string_view> embedded_file(std::string_view path) {
  for (const auto& file : embedded_files()) {
    if (file.path == path) return file.bytes;
  }
  return std::nullopt;
}

base::Result<std::shared_ptr<WebPanelHandle>> WebPanelHandle::start(std::shared_ptr<lcu::LcuClient> lcu,
                                                      std::shared_ptr<sgp::SgpFetcher> fetcher,
                                                      std::shared_ptr<const matcher::AugmentDatabase> db,
                                                      tray::CommandSender commands, AppStatusDto initial_status) {
  return start(PanelServices{std::move(lcu), std::move(fetcher), std::move(db), std::move(commands)},
               std::move(initial_status), ServerOptions{});
}

// Failing to listen is no error here: the result is a handle without a port, whose update methods
// still work on the cells. A thread that cannot be started does give an error.
base::Result<std::shared_ptr<WebPanelHandle>> WebPanelHandle::start(PanelServices services,
                                                                    AppStatusDto initial_status,
                                                                    ServerOptions options) {
  PanelCells cells = PanelCells::create(std::move(initial_status), services.db);
  auto icons = std::make_shared<IconState>();
  if (auto maps = load_icon_map(options.icon_map_candidates.value_or(icon_map_candidates()))) {
    preload(*icons, std::move(*maps));
  }

  LoopLimits limits;
  limits.max_handlers = options.max_handlers;
  const size_t near_descriptor_limit = default_max_open();  // raises the limit in any case
  limits.max_open = options.max_open.value_or(near_descriptor_limit);
  auto listener = platform::Listener::bind_loopback(options.port);
  // Without its waker the loop could not take answered connections back, and
  // without its readiness set it could not wait: like a port that is taken,
  // the panel then has no server.
  auto waker = platform::Waker::create();
  auto set = platform::ReadinessSet::create();
  if (!listener || !waker || !set) return std::make_shared<WebPanelHandle>(std::move(cells), std::nullopt);
  // Asked of the listener rather than the options, and before the listener is moved away, so that
  // the Host check and the handle use the port really bound.
  const uint16_t port = listener->port();

  // The context gets a copy of the cells and the handle the original; both point to the same
  // values, which is how an update through the handle reaches the replies.
  ConnContext base{cells, std::move(services.lcu), std::move(services.fetcher), nullptr,
                   std::move(icons), std::move(services.commands), port, options.io_timeout,
                   std::make_shared<const SiteTargets>(options.site_targets), options.open_address};
  base.outside = std::make_shared<const OutsideSources>(options.outside);
  // The lambda holds these parts through a shared pointer, so copying it does not copy them. They
  // are moved out when it runs, so it may run only once.
  auto parts = std::make_shared<std::tuple<platform::Listener, platform::ReadinessSet, platform::Waker, ConnContext>>(
      std::move(*listener), std::move(*set), std::move(*waker), std::move(base));
  // Without its loop thread the panel would name a port nobody serves.
  if (!base::spawn_detached("web_accept", [parts, limits] {
        auto& [loop_listener, loop_set, loop_waker, loop_base] = *parts;
        run_connection_loop(std::move(loop_listener), std::move(loop_set), std::move(loop_waker),
                            std::move(loop_base), limits);
      })) {
    return base::err("failed to spawn thread");
  }
  return std::make_shared<WebPanelHandle>(std::move(cells), port);
}

sgp::MatchPanelSnapshot WebPanelHandle::get_snapshot() const {
  // The caller gets its own copy and can read it while another thread replaces the snapshot.
  return cells_.snapshot->copy();
}

void WebPanelHandle::clear_snapshot() { update_snapshot(sgp::MatchPanelSnapshot{}); }

void WebPanelHandle::update_snapshot(sgp::MatchPanelSnapshot snapshot) {
  cells_.snapshot->set(std::move(snapshot));
}

void WebPanelHandle::update_hero_guide(std::optional<matcher::HeroBuildInfo> guide) {
  cells_.hero_guide->set(std::move(guide));
}

void WebPanelHandle::push_log(const std::string& line) {
  cells_.status->with_lock([&](AppStatusDto& status) { append_recent_log(status, line); });
}

bool WebPanelHandle::take_refresh_request() {
  // Reading and clearing are one locked step, so a request made in between cannot be lost. Several
  // requests before one call count as one.
  return cells_.refresh_requested->with_lock([](bool& requested) { return std::exchange(requested, false); });
}

void WebPanelHandle::update_db(std::shared_ptr<const matcher::AugmentDatabase> db) {
  cells_.db->with_lock([&](std::shared_ptr<const matcher::AugmentDatabase>& held) { std::swap(held, db); });
  // `db` now holds the old database; if this was its last user it is freed here, outside the lock.
}

}  // namespace web_panel
