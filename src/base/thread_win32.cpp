#include "base/thread.h"

namespace base {

// Threads stay unnamed on Windows.
void name_this_thread(const std::string&) {}

}  // namespace base
