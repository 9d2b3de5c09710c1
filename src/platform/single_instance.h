#pragma once
// One running copy of the program per user session.

#include <string>

namespace platform {

enum class InstanceClaim {
  First,           // this process holds the guard for the rest of its life
  AlreadyRunning,  // another process holds it
  Unavailable,     // the guard could not be made; start as a first instance
};

// Takes the process-wide guard called `name` (kept until the process ends).
InstanceClaim claim_single_instance(const std::string& name);

}  // namespace platform
