#pragma once
// The JSON replies of the routes that assemble their own objects.

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/socket.h"

namespace web_panel {

// Keys in ascending byte order (the value form sorts them), floats widened,
// every text valid UTF-8 (ill-formed bytes become U+FFFD).
std::string json_text(const nlohmann::json& value);

// {"error":<text>,"ok":false}.
std::string failure_body(std::string_view error);

// "200 OK" with the JSON body.
void reply_json(platform::Socket& conn, std::string_view body);

}  // namespace web_panel
