#pragma once
// The client of the game client's local API (https://127.0.0.1:{port}), shared
// by every thread that talks to the client.
//
// Port and password are discovered from the lockfile, else from the client
// process's command line, and cached; while none are cached a discovery runs
// at most once every 10 s. A request that finds no connection (or is answered
// 401) empties the cache, so a restarted client is found again.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/clock.h"
#include "base/result.h"
#include "base/synchronized.h"
#include "lcu/champ_select.h"
#include "lcu/discovery.h"
#include "lcu/locator.h"
#include "platform/http_agent.h"

namespace lcu {

inline constexpr base::Millis kDiscoveryInterval{10'000};
inline constexpr std::size_t kMaxBytesBody = 2u * 1024u * 1024u;
// The longest reply captured from a real client (a match history of 20
// games) is 355 KB; a JSON reply longer than this is not the client's.
inline constexpr std::size_t kMaxJsonBody = 8u * 1024u * 1024u;

struct LcuOptions {
  // The lockfile itself, or the folder that holds it (`lol_client_path`).
  std::optional<std::string> lockfile_override;
  // Null: this platform's sources.
  std::shared_ptr<const ClientLocator> locator;
  // Null: the system clock.
  const base::Clock* clock = nullptr;
  base::Millis connect_timeout{300};
  base::Millis read_timeout{500};
};

class LcuClient {
 public:
  // The only error is "初始化 LCU TLS 失败: {}" with the TLS layer's text.
  static base::Result<std::shared_ptr<LcuClient>> create(std::optional<std::string> lockfile_override);
  static base::Result<std::shared_ptr<LcuClient>> create(LcuOptions options);

  // The cached pair, or the outcome of one (throttled) discovery.
  std::optional<Credentials> get_credentials() const;
  // The first lockfile candidate that exists.
  std::optional<std::filesystem::path> find_lockfile() const;
  // "LCU已连接 (端口 {})", else "{lockfile} (国服需管理员运行以读取选人)", else absent.
  std::optional<std::string> detected_lockfile_path() const;

  // GET of an API path ("/..." with its query); absent on any failure.
  std::optional<nlohmann::json> get_json_value(std::string_view path) const;
  // The body of a GET, cut at 2 MiB; absent on any failure.
  std::optional<std::string> get_bytes(std::string_view path) const;
  std::optional<ChampSelectResult> poll_champ_select() const;
  std::vector<int32_t> get_pickable_champion_ids() const;
  bool swap_bench_champion(int32_t champion_id) const;

  LcuClient(LcuOptions options, std::shared_ptr<platform::HttpAgent> agent);

 private:
  std::optional<Credentials> discover() const;
  // One request with the credentials; empties the cache when the client was
  // not reached or refused the password.
  platform::HttpResponse request(const Credentials& credentials, const std::string& method, std::string_view path,
                                 std::size_t body_limit) const;
  void forget_credentials() const;

  LcuOptions options_;
  std::shared_ptr<platform::HttpAgent> agent_;
  mutable base::Synchronized<std::optional<Credentials>> credentials_;
  mutable base::Synchronized<std::optional<base::Instant>> last_discovery_;
};

}  // namespace lcu
