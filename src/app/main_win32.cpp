#include <windows.h>

#include <cstdio>

#include "app/startup.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const int code = app::run_program();
  // Other threads are never joined: the process ends here, at once. Ending it
  // by termination also skips the libraries' detach routines, which could wait
  // on a lock a stopped thread held.
  std::fflush(nullptr);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
  return code;
}
