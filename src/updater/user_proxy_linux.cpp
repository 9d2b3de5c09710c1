#include <cstdlib>

#include "updater/updater.h"

namespace updater {

// The conventional proxy variables stand for the user's proxy settings here.
UserProxy user_proxy() {
  return proxy_from_environment([](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
  });
}

}  // namespace updater
