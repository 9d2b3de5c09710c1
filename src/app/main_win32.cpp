#include <windows.h>

#include <cstdio>

#include "app/startup.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const int code = app::run_program();
  // Other threads are never joined: the process ends here, at once.
  std::fflush(nullptr);
  ExitProcess(static_cast<UINT>(code));
}
