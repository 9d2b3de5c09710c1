#include "lcu/lcu.h"

#include <system_error>

#include "base/json_reply.h"
#include "base/utf8_path.h"
#include "platform/shared_file.h"

namespace lcu {

namespace {

std::optional<nlohmann::json> parse_json(const std::string& body) { return base::parse_json_reply(body); }

}  // namespace

base::Result<std::shared_ptr<LcuClient>> LcuClient::create(std::optional<std::string> lockfile_override) {
  LcuOptions options;
  options.lockfile_override = std::move(lockfile_override);
  return create(std::move(options));
}

base::Result<std::shared_ptr<LcuClient>> LcuClient::create(LcuOptions options) {
  auto agent =
      platform::HttpAgent::create(platform::loopback_agent_options(options.connect_timeout, options.read_timeout));
  if (!agent) return base::err("初始化 LCU TLS 失败: " + agent.error());
  if (!options.locator) options.locator = platform_locator();
  if (!options.clock) options.clock = &base::system_clock();
  return std::make_shared<LcuClient>(std::move(options), std::move(*agent));
}

LcuClient::LcuClient(LcuOptions options, std::shared_ptr<platform::HttpAgent> agent)
    : options_(std::move(options)), agent_(std::move(agent)) {}

std::optional<Credentials> LcuClient::get_credentials() const {
  if (auto known = credentials_.copy()) return known;
  const bool look_again = last_discovery_.with_lock([&](std::optional<base::Instant>& last) {
    const base::Instant now = options_.clock->now();
    if (last && now - *last < kDiscoveryInterval) return false;
    last = now;
    return true;
  });
  if (!look_again) return std::nullopt;
  auto found = discover();
  if (!found) return std::nullopt;
  credentials_.set(found);
  return found;
}

std::optional<Credentials> LcuClient::discover() const {
  if (auto lockfile = find_lockfile()) {
    if (auto text = platform::read_file_shared(*lockfile)) {
      if (auto pair = parse_lockfile(*text)) return pair;
    }
  }
  if (auto command_line = options_.locator->client_command_line()) return credentials_from_command_line(*command_line);
  return std::nullopt;
}

std::optional<std::filesystem::path> LcuClient::find_lockfile() const {
  for (const auto& candidate : lockfile_candidates(options_.lockfile_override, options_.locator->install_folders(),
                                                   options_.locator->fixed_lockfile_paths())) {
    std::error_code ec;
    if (std::filesystem::exists(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

std::optional<std::string> LcuClient::detected_lockfile_path() const {
  if (auto pair = get_credentials()) return "LCU已连接 (端口 " + pair->port + ")";
  if (auto lockfile = find_lockfile()) return base::path_to_utf8(*lockfile) + " (国服需管理员运行以读取选人)";
  return std::nullopt;
}

void LcuClient::forget_credentials() const {
  credentials_.set(std::nullopt);
}

platform::HttpResponse LcuClient::request(const Credentials& credentials, const std::string& method,
                                          std::string_view path, std::size_t body_limit) const {
  platform::HttpRequest req;
  req.method = method;
  req.url = "https://127.0.0.1:" + credentials.port + std::string(path);
  req.headers = {{"Authorization", authorization_value(credentials.password)}};
  req.body_limit = body_limit;
  auto response = agent_->send(req);
  if (response.outcome == platform::HttpOutcome::TransportFailed || response.status == 401) forget_credentials();
  return response;
}

std::optional<nlohmann::json> LcuClient::get_json_value(std::string_view path) const {
  if (!is_valid_api_path(path)) return std::nullopt;
  auto credentials = get_credentials();
  if (!credentials) return std::nullopt;
  auto response = request(*credentials, "GET", path, kMaxJsonBody);
  if (!response.ok() || response.truncated) return std::nullopt;
  return parse_json(response.body);
}

std::optional<std::string> LcuClient::get_bytes(std::string_view path) const {
  if (!is_valid_api_path(path)) return std::nullopt;
  auto credentials = get_credentials();
  if (!credentials) return std::nullopt;
  auto response = request(*credentials, "GET", path, kMaxBytesBody);
  if (!response.ok()) return std::nullopt;
  return std::move(response.body);
}

std::optional<ChampSelectResult> LcuClient::poll_champ_select() const {
  auto credentials = get_credentials();
  if (!credentials) return std::nullopt;
  auto response = request(*credentials, "GET", "/lol-champ-select/v1/session", kMaxJsonBody);
  if (response.answered() && response.status >= 400 && response.status != 404) forget_credentials();
  if (!response.ok() || response.truncated) return std::nullopt;
  auto value = parse_json(response.body);
  if (!value) return std::nullopt;
  auto session = read_champ_select_session(*value);
  if (!session) return std::nullopt;
  return champ_select_result(*session);
}

std::vector<int32_t> LcuClient::get_pickable_champion_ids() const {
  auto value = get_json_value("/lol-champ-select/v1/pickable-champion-ids");
  if (!value) return {};
  return pickable_champion_ids(*value);
}

bool LcuClient::swap_bench_champion(int32_t champion_id) const {
  if (champion_id <= 0) return false;
  auto credentials = get_credentials();
  if (!credentials) return false;
  std::string path = "/lol-champ-select/v1/session/bench/swap/" + std::to_string(champion_id);
  return request(*credentials, "POST", path, 0).ok();
}

}  // namespace lcu
