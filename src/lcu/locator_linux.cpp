#include "lcu/discovery.h"
#include "lcu/locator.h"

namespace lcu {

namespace {

class ProcLocator final : public ClientLocator {
 public:
  std::vector<std::string> install_folders() const override { return {}; }
  std::vector<std::string> fixed_lockfile_paths() const override { return {}; }
  std::optional<std::string> client_command_line() const override {
    return find_process_command_line("/proc", kClientProcessName);
  }
};

}  // namespace

std::shared_ptr<const ClientLocator> platform_locator() { return std::make_shared<ProcLocator>(); }

}  // namespace lcu
