#include <windows.h>

#include "platform/single_instance.h"
#include "platform/wide_text_win32.h"

namespace platform {

// The mutex handle is never closed: the name stays taken until the process ends.
InstanceClaim claim_single_instance(const std::string& name) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, widen(name).c_str());
  const DWORD error = GetLastError();
  if (!mutex) {
    // A mutex made by a process of other rights still means a running copy.
    return error == ERROR_ACCESS_DENIED ? InstanceClaim::AlreadyRunning : InstanceClaim::Unavailable;
  }
  if (error == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return InstanceClaim::AlreadyRunning;
  }
  return InstanceClaim::First;
}

}  // namespace platform
