// In-process cost of the work behind one "/api/status" request: routing the
// target and writing the body under the lock.

#include <benchmark/benchmark.h>

#include "sample_status.h"
#include "web_panel/request.h"
#include "web_panel/routes.h"
#include "web_panel/state.h"

namespace {

void BM_StatusBody(benchmark::State& state) {
  base::Synchronized<web_panel::AppStatusDto> cell(web_panel::bench::sample_status());
  for (auto _ : state) benchmark::DoNotOptimize(web_panel::status_body(cell));
}
BENCHMARK(BM_StatusBody);

void BM_RequestFraming(benchmark::State& state) {
  const std::string request =
      "GET /api/status?t=1767139200123 HTTP/1.1\r\nHost: 127.0.0.1:17320\r\nAccept: */*\r\n"
      "Sec-Fetch-Site: same-origin\r\nUser-Agent: Mozilla/5.0\r\n\r\n";
  for (auto _ : state) {
    const std::string text = web_panel::utf8_lossy(request);
    const std::string target = web_panel::request_target(text);
    benchmark::DoNotOptimize(web_panel::match_route(target).route);
  }
}
BENCHMARK(BM_RequestFraming);

}  // namespace
