#include "app/startup.h"

#include <chrono>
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

void spawn_or_fail(const char* name, std::function<void()> body) {
  if (!base::spawn_detached(name, std::move(body))) throw base::Panic("failed to spawn thread");
}

void delayed_first_show_thread(UiProxy ui) {
  std::this_thread::sleep_for(1200ms);
  ui.send(UiEvent::show_main_window_once());
}

int start_first_instance() {
  auto toolkit_result = UiToolkit::create();
  if (!toolkit_result.ok()) throw base::Panic("创建主窗口失败: " + toolkit_result.error());
  UiToolkit& toolkit = *toolkit_result.value();
  UiProxy ui = toolkit.proxy();

  auto [ready_tx, ready_rx] = base::bounded_channel<std::monostate>(1);
  spawn_or_fail("backend", [ui, ready = std::move(ready_tx)]() mutable { run_backend_worker(ui, std::move(ready)); });
  // Only gives the panel time to come up before the pages load; the outcome is ignored.
  (void)ready_rx.recv_timeout(12s);

  if (auto created = toolkit.create_main_window(); !created.ok()) {
    throw base::Panic("创建主窗口失败: " + created.error());
  }
  if (auto view = toolkit.create_main_web_view(main_page_url()); !view.ok()) {
    toolkit.show_error_box(kMissingWebViewCaption, missing_web_view_text(view.error()));
    return 0;
  }
  toolkit.create_hud(hud_page_url());
  spawn_or_fail("first-show", [ui] { delayed_first_show_thread(ui); });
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
    return start_first_instance();
  } catch (...) {
    base::report_failure(base::describe_current_exception());
    return 101;
  }
}

}  // namespace app
