// Finding the client: its lockfile, its command line and its install folder.

#include <algorithm>

#include "fuzz.h"
#include "lcu/discovery.h"

namespace {

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  if (const auto found = lcu::parse_lockfile(text)) {
    FUZZ_EXPECT(all_digits(found->port));
    FUZZ_EXPECT(!found->password.empty());
  }
  if (const auto found = lcu::credentials_from_command_line(text)) {
    FUZZ_EXPECT(all_digits(found->port));
    FUZZ_EXPECT(!found->password.empty());
  }
  lcu::extract_arg(text, "--app-port=");
  lcu::extract_arg(text, "--install-directory=");
  lcu::clean_install_folder(text);
  return 0;
}
