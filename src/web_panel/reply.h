#pragma once
// The reply writers of the panel server. Every reply ends the connection;
// failures to write are ignored (the peer has gone).

#include <string_view>

#include "platform/socket.h"

namespace web_panel {

inline constexpr std::string_view kHtml = "text/html; charset=utf-8";
inline constexpr std::string_view kJson = "application/json; charset=utf-8";
inline constexpr std::string_view kText = "text/plain; charset=utf-8";
inline constexpr std::string_view kPng = "image/png";
inline constexpr std::string_view kJpeg = "image/jpeg";

// Head, then body, then the end of the sending direction.
void write_response(platform::Socket& conn, std::string_view status, std::string_view content_type,
                    std::string_view body);
// "302 Found" to `location` without its control characters, cacheable for a day.
void write_redirect(platform::Socket& conn, std::string_view location);
// The favicon's bodiless "204 No Content".
void write_no_content(platform::Socket& conn);
void write_not_found(platform::Socket& conn);

}  // namespace web_panel
