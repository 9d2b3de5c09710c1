#pragma once
// Parsing a peer's JSON reply without letting a hostile one cost memory: the
// text is first read through once with nothing kept, for its form and its
// depth, and the tree is built only for a well-formed reply of a sane depth.
// A torn reply then builds no half tree to throw away, and a reply of a
// million nested brackets no million nodes.

#include <cstddef>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace base {

// The game's replies nest a dozen levels deep at most; this leaves room.
inline constexpr std::size_t kMaxReplyDepth = 64;

// True when `text` is one well-formed JSON value whose arrays and objects
// nest at most `max_depth` deep.
bool json_reply_well_formed(std::string_view text, std::size_t max_depth = kMaxReplyDepth);

// The value of a well-formed reply within the depth; nothing otherwise.
std::optional<nlohmann::json> parse_json_reply(std::string_view text, std::size_t max_depth = kMaxReplyDepth);

}  // namespace base
