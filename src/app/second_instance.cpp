/*
 * Makes a single loopback HTTP exchange and returns quietly at the first step that fails, so the
 * calling copy can exit without waiting long.
 */
#include "app/second_instance.h"

#include <chrono>
#include <string>

#include "platform/socket.h"

namespace app {

void send_show_request(uint16_t port) {
  using std::chrono::milliseconds;
  auto connection = platform::connect_loopback(port, milliseconds(250));
  if (!connection.ok()) return;
  platform::Socket& socket = connection.value();
  socket.set_timeouts(milliseconds(400), milliseconds(400));
  // A GET has no body, so the blank line ends the request.
  const std::string request = "GET /api/action?cmd=show_window HTTP/1.1\r\nHost: 127.0.0.1:" +
                              std::to_string(port) + "\r\nConnection: close\r\n\r\n";
  if (!socket.send_all(request)) return;
  char reply[512];
  socket.receive_some(reply, sizeof reply);
}

}  // namespace app
