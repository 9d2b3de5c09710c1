#include "updater/release_fake.h"

namespace updater_test {

std::string ReleaseFake::path(const std::string& place) const { return prefix_ + "/" + place; }

updater::UpdaterOptions ReleaseFake::options() const {
  updater::UpdaterOptions o;
  o.sources.product_site_base = url("site");
  o.sources.product_page_base = url("page");
  o.sources.raw_mirror_base = url("mirror");
  o.sources.raw_file_base = "https://raw.test";
  o.sources.code_host_base = url("code");
  o.sources.release_api_base = url("api");
  o.sources.release_repository = "owner/app";
  o.proxy = updater::UserProxy{};
  o.temp_dir = temp_dir_;
  return options_transport(std::move(o));
}

std::string installer_body(std::size_t size, char fill) {
  std::string body(size, fill);
  if (size >= 2) {
    body[0] = 'M';
    body[1] = 'Z';
  }
  return body;
}

}  // namespace updater_test
