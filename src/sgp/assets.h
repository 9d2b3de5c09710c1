#pragma once
// Display text for the client's asset descriptions. The name tables
// themselves live on the fetcher (SgpFetcher::resolve_item_info and friends).

#include <string>
#include <string_view>

namespace sgp {

// The client's description markup as plain lines: line-break and list tags
// become line breaks, a few known tokens become words, every other tag,
// "{{...}}" token and "%i:...%" value span is dropped, and the lines are
// trimmed with empty ones left out.
std::string clean_riot_markup(std::string_view text);

}  // namespace sgp
