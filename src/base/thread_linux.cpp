#include <pthread.h>

#include "base/thread.h"

namespace base {

void name_this_thread(const std::string& name) {
  // The kernel keeps at most 15 bytes of a thread name.
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

}  // namespace base
