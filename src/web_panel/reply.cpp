#include "web_panel/reply.h"

#include <string>

namespace web_panel {

void write_response(platform::Socket& conn, std::string_view status, std::string_view content_type,
                    std::string_view body) {
  std::string head;
  head.reserve(128);
  head.append("HTTP/1.1 ").append(status).append("\r\n");
  head.append("Content-Type: ").append(content_type).append("\r\n");
  head.append("Content-Length: ").append(std::to_string(body.size())).append("\r\n");
  head.append("Cache-Control: no-cache\r\nConnection: close\r\n\r\n");
  conn.send_all(head);
  conn.send_all(body);
  conn.shutdown_send();
}

void write_redirect(platform::Socket& conn, std::string_view location) {
  std::string head = "HTTP/1.1 302 Found\r\nLocation: ";
  // The location is built from asset paths the client or icon_map.json gave:
  // no control character of it reaches the head (C0, DEL, and C1 written in
  // UTF-8), so none can end the line or confuse a reader of it.
  for (size_t i = 0; i < location.size(); ++i) {
    const auto byte = static_cast<unsigned char>(location[i]);
    if (byte < 0x20 || byte == 0x7F) continue;
    if (byte == 0xC2 && i + 1 < location.size()) {
      const auto next = static_cast<unsigned char>(location[i + 1]);
      if (next >= 0x80 && next <= 0x9F) {
        ++i;
        continue;
      }
    }
    head.push_back(location[i]);
  }
  head.append("\r\nCache-Control: public, max-age=86400\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  conn.send_all(head);
  conn.shutdown_send();
}

void write_no_content(platform::Socket& conn) {
  conn.send_all("HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
  conn.shutdown_send();
}

void write_not_found(platform::Socket& conn) { write_response(conn, "404 Not Found", kText, "Not Found"); }

}  // namespace web_panel
