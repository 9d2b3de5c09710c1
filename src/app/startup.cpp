#include "app/startup.h"

#include <chrono>
#include <source_location>
#include <thread>
#include <variant>

#include "app/files.h"
#include "app/second_instance.h"
#include "app/ui_toolkit.h"
#include "app/window_facts.h"
#include "app/worker/worker.h"
#include "base/channel.h"
#include "base/thread.h"
#include "platform/dpi.h"
#include "platform/single_instance.h"

namespace app {

namespace {

using namespace std::chrono_literals;

base::Result<void> spawn_thread(const char* name, std::function<void()> body) {
  if (!base::spawn_detached(name, std::move(body))) return base::err("failed to spawn thread");
  return base::ok();
}

// A user who started the program from a terminal reads its standard error,
// not crash.log: the reason goes there and to helper.log as well.
void tell_terminal(const base::FailureReport& failure) {
  log_fatal_line(base_dir(), nullptr, "[错误] " + failure.message);
}

void delayed_first_show_thread(UiProxy ui) {
  std::this_thread::sleep_for(1200ms);
  ui.send(UiEvent::show_main_window_once());
}

// The first copy's windows, worker and event loop; the exit code, or the
// failure that ends the program as a crash.
base::Result<int> start_first_instance() {
  auto toolkit_result = UiToolkit::create();
  if (!toolkit_result.ok()) return base::err("创建主窗口失败: " + toolkit_result.error());
  UiToolkit& toolkit = *toolkit_result.value();
  UiProxy ui = toolkit.proxy();

  auto [ready_tx, ready_rx] = base::bounded_channel<std::monostate>(1);
  auto backend =
      spawn_thread("backend", [ui, ready = std::move(ready_tx)]() mutable { run_backend_worker(ui, std::move(ready)); });
  if (!backend.ok()) return base::err(backend.error());
  // Only gives the panel time to come up before the pages load; the outcome is ignored.
  (void)ready_rx.recv_timeout(12s);

  if (auto created = toolkit.create_main_window(); !created.ok()) {
    return base::err("创建主窗口失败: " + created.error());
  }
  if (auto view = toolkit.create_main_web_view(main_page_url()); !view.ok()) {
    toolkit.show_error_box(kMissingWebViewCaption, missing_web_view_text(view.error()));
    return 0;
  }
  // Without its window or view the program runs on without a HUD.
  (void)toolkit.create_hud(hud_page_url());
  if (auto shown = spawn_thread("first-show", [ui] { delayed_first_show_thread(ui); }); !shown.ok()) {
    return base::err(shown.error());
  }
  return toolkit.run_event_loop();
}

}  // namespace

int run_program() {
  install_crash_hook();
  try {
    platform::request_per_monitor_dpi_awareness();
    if (platform::claim_single_instance(kSingleInstanceName) == platform::InstanceClaim::AlreadyRunning) {
      send_show_request(kWebPanelPort);
      return 0;
    }
    auto code = start_first_instance();
    if (code.ok()) return code.value();
    // The program ends here: the failure is its crash record, and the
    // terminal it was started from is told why.
    const auto here = std::source_location::current();
    const base::FailureReport failure{here.file_name(), here.line(), here.column(), code.error()};
    base::report_failure(failure);
    tell_terminal(failure);
    return kFatalExitCode;
  } catch (...) {
    const base::FailureReport failure = base::describe_current_exception();
    base::report_failure(failure);
    tell_terminal(failure);
    return kFatalExitCode;
  }
}

}  // namespace app
