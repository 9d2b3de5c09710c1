// The request head of the panel server: finding its end piece by piece, its
// shape, its target, the headers the origin checks read, routing and the
// query conventions.

#include <string>

#include "fuzz.h"
#include "web_panel/request.h"
#include "web_panel/routes.h"
#include "web_panel/server.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes = fuzz::as_text(data, size);

  // The end of the head is the same whether the bytes come at once or in two pieces.
  web_panel::HeadScanner whole;
  const auto at_once = whole.scan(bytes);
  const size_t split = size == 0 ? 0 : data[0] % (size + 1);
  web_panel::HeadScanner pieces;
  auto in_pieces = pieces.scan(bytes.substr(0, split));
  if (!in_pieces) in_pieces = pieces.scan(bytes);
  FUZZ_EXPECT(at_once == in_pieces);
  if (at_once) FUZZ_EXPECT(*at_once <= size);

  const std::string text = web_panel::utf8_lossy(bytes.substr(0, at_once.value_or(size)));
  const std::string target = web_panel::request_target(text);
  FUZZ_EXPECT(!target.empty());
  const web_panel::RouteMatch match = web_panel::match_route(target);
  if (match.route) {
    FUZZ_EXPECT(target.starts_with(match.route->pattern));
    // The parameters are a part of the target.
    FUZZ_EXPECT(match.params.empty() ||
                (match.params.data() >= target.data() && match.params.data() + match.params.size() <= target.data() + target.size()));
  }
  for (const bool acts : {false, true}) web_panel::request_allowed(text, acts, web_panel::kPanelPort);
  // A head the server reads has no control character in any header value it
  // checks (a tab aside), so no line can hide inside another.
  const bool well_formed = at_once && web_panel::head_is_well_formed(bytes.substr(0, *at_once));
  for (const char* name : {"Origin", "sec-fetch-site", "Host"}) {
    for (const auto& value : web_panel::header_values(text, name)) {
      for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (well_formed) FUZZ_EXPECT(byte == '\t' || (byte >= 0x20 && byte != 0x7F));
      }
    }
  }

  const std::string decoded = web_panel::percent_decode(match.params);
  FUZZ_EXPECT(decoded.size() <= match.params.size() * 3 + 3);  // U+FFFD is three bytes for one
  web_panel::parse_i32_or_zero(web_panel::first_value(match.params));
  web_panel::parse_i64_or_zero(web_panel::first_value(match.params));
  if (const auto op = web_panel::named_value(match.params, "op")) web_panel::parse_i32(*op);
  return 0;
}
