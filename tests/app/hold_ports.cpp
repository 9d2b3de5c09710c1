// Holds loopback ports on the machine's network, as a running game or copy of
// the program does, while it runs a command; the command's exit code.
//   hold_ports PORT... -- COMMAND [ARGUMENT...]
// A port another process already holds is left to it: held either way.

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// True when the port is held after the call, by us or by another process.
bool hold(int port, std::vector<int>& held) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EADDRINUSE) std::fprintf(stderr, "hold_ports: port %d is already held by another process\n", port);
    return error == EADDRINUSE;
  }
  if (::listen(fd, 16) != 0) {
    ::close(fd);
    return false;
  }
  held.push_back(fd);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> held;
  int arg = 1;
  for (; arg < argc && std::strcmp(argv[arg], "--") != 0; ++arg) {
    if (!hold(std::atoi(argv[arg]), held)) {
      std::fprintf(stderr, "hold_ports: cannot hold port %s: %s\n", argv[arg], std::strerror(errno));
      return 2;
    }
  }
  if (arg + 1 >= argc) {
    std::fprintf(stderr, "usage: hold_ports PORT... -- COMMAND [ARGUMENT...]\n");
    return 2;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::execvp(argv[arg + 1], argv + arg + 1);
    std::fprintf(stderr, "hold_ports: %s: %s\n", argv[arg + 1], std::strerror(errno));
    ::_exit(127);
  }
  if (child < 0) return 2;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  for (int fd : held) ::close(fd);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
