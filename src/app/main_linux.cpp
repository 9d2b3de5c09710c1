#include <unistd.h>

#include <cstdio>

#include "app/startup.h"

int main() {
  const int code = app::run_program();
  // Other threads are never joined: the process ends here, at once.
  std::fflush(nullptr);
  _exit(code);
}
