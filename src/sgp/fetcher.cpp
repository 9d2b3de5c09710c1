#include "sgp/fetcher.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "base/json_reply.h"
#include "base/unicode.h"
#include "lcu/lcu.h"
#include "sgp/endpoints.h"
#include "sgp/json_read.h"
#include "sgp/rank.h"

namespace sgp {

namespace {

constexpr int kGatewayAttempts = 4;
constexpr base::Millis kRateLimitStep{380};

std::shared_ptr<platform::HttpAgent> build_agent(platform::HttpAgentOptions options) {
  if (auto agent = platform::HttpAgent::create(options)) return *agent;
  // The agent without our own trust additions, as the TLS layer's defaults.
  options.extra_ca_file.clear();
  if (auto agent = platform::HttpAgent::create(options)) return *agent;
  return nullptr;
}

platform::HttpAgentOptions gateway_agent_options(const SgpFetcherOptions& o) {
  platform::HttpAgentOptions a;
  a.connect_timeout = o.connect_timeout;
  a.read_timeout = o.read_timeout;
  // It carries the bearer token: the chain and the host name are checked and
  // no redirect is followed.
  a.accept_self_signed_loopback = false;
  a.follow_redirects = false;
  a.extra_ca_file = o.extra_ca_file;
  a.pins = o.gateway_pins;
  return a;
}

std::vector<platform::HttpHeader> bearer(const std::string& token) { return {{"Authorization", "Bearer " + token}}; }

std::optional<nlohmann::json> parse_body(const platform::HttpResponse& response) {
  if (response.outcome != platform::HttpOutcome::Complete) return std::nullopt;
  return base::parse_json_reply(response.body);
}

std::string ascii_upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

}  // namespace

GatewayHosts default_gateway_hosts() { return GatewayHosts{"-k8s-sgp.lol.qq.com", "-sgp.lol.qq.com", 21019}; }

std::shared_ptr<SgpFetcher> SgpFetcher::create() { return create(SgpFetcherOptions{}); }

std::shared_ptr<SgpFetcher> SgpFetcher::create(SgpFetcherOptions options) {
  return std::make_shared<SgpFetcher>(std::move(options));
}

SgpFetcher::SgpFetcher(SgpFetcherOptions options)
    : options_(std::move(options)),
      clock_(options_.clock ? options_.clock : &base::system_clock()),
      sleeper_(options_.sleeper ? options_.sleeper : &base::system_sleeper()),
      agent_(build_agent(gateway_agent_options(options_))),
      loopback_agent_(
          build_agent(platform::loopback_agent_options(options_.connect_timeout, options_.read_timeout))) {
  mmr_profiles_.set(load_mmr_profiles(profile_path()));
}

std::filesystem::path SgpFetcher::profile_path() const {
  return options_.profile_path ? *options_.profile_path : mmr_profile_path();
}

void SgpFetcher::clear_history_cache() {
  history_cache_.with_lock([](auto& cache) { cache.clear(); });
}

std::optional<History> SgpFetcher::cached_history(const std::string& puuid) const {
  const int64_t now = clock_->unix_seconds();
  return cached_history(puuid, now < 0 ? 0 : static_cast<uint64_t>(now));
}

std::optional<History> SgpFetcher::cached_history(const std::string& puuid, uint64_t now) const {
  return history_cache_.with_lock([&](const auto& cache) -> std::optional<History> {
    auto it = cache.find(puuid);
    if (it == cache.end()) return std::nullopt;
    const uint64_t age = now > it->second.stamp ? now - it->second.stamp : 0;
    if (age > kHistoryMaxAgeSeconds) return std::nullopt;
    return it->second.history;
  });
}

void SgpFetcher::store_history(const std::string& puuid, History history) {
  if (history.empty()) return;
  const int64_t now = clock_->unix_seconds();
  store_history_entry(puuid, HistoryCacheEntry{now < 0 ? 0 : static_cast<uint64_t>(now), std::move(history)});
}

void SgpFetcher::store_history_entry(const std::string& puuid, HistoryCacheEntry entry) {
  history_cache_.with_lock([&](auto& cache) {
    if (cache.size() > kHistoryCacheLimit) cache.clear();
    cache[puuid] = std::move(entry);
  });
}

std::optional<RankSnapshot> SgpFetcher::cached_rank(const std::string& puuid) const {
  return rank_cache_.with_lock([&](const auto& cache) -> std::optional<RankSnapshot> {
    auto it = cache.find(puuid);
    if (it == cache.end()) return std::nullopt;
    return it->second;
  });
}

void SgpFetcher::clear_rank_cache() {
  rank_cache_.with_lock([](auto& cache) { cache.clear(); });
}

bool SgpFetcher::try_take_fetch_flag() {
  bool expected = false;
  return fetch_in_flight_.compare_exchange_strong(expected, true);
}

void SgpFetcher::release_fetch_flag() { fetch_in_flight_.store(false); }

bool SgpFetcher::fetch_flag_held() const { return fetch_in_flight_.load(); }

bool SgpFetcher::item_table_loaded() const {
  return item_table_.with_lock([](const auto& table) { return table.has_value(); });
}

bool SgpFetcher::augment_table_loaded() const {
  return augment_table_.with_lock([](const auto& table) { return table.has_value(); });
}

RankSnapshot SgpFetcher::fetch_player_rank(const lcu::LcuClient& lcu, const std::string& puuid) {
  if (auto cached = cached_rank(puuid)) return *cached;
  RankSnapshot snapshot;
  if (auto answer = lcu.get_json_value(endpoints::ranked_stats(puuid))) {
    snapshot = rank_snapshot_from_ranked_stats(*answer);
  }
  rank_cache_.with_lock([&](auto& cache) {
    if (cache.size() > kRankCacheLimit) cache.clear();
    cache[puuid] = snapshot;
  });
  return snapshot;
}

std::optional<SgpCredentials> SgpFetcher::detect_sgp_creds(const lcu::LcuClient& lcu) const {
  const auto token_answer = lcu.get_json_value(endpoints::kLeagueSessionToken);
  if (!token_answer || !token_answer->is_string()) return std::nullopt;
  const std::string token(base::trim_white_space(token_answer->get_ref<const std::string&>()));
  if (token.empty()) return std::nullopt;

  std::optional<std::string> platform;
  if (auto auth = lcu.get_json_value(endpoints::kRsoAuthorization)) {
    platform = json_read::text(*auth, "currentPlatformId");
  }
  if (!platform) {
    if (auto locale = lcu.get_json_value(endpoints::kRegionLocale)) platform = json_read::text(*locale, "region");
  }
  if (!platform) return std::nullopt;

  const std::string upper = ascii_upper(*platform);
  auto base_url = gateway_base_url(upper, options_.gateway_hosts);
  if (!base_url) return std::nullopt;
  return SgpCredentials{*base_url, token, upper};
}

std::optional<History> SgpFetcher::fetch_history_via_sgp(const std::string& base_url, const std::string& token,
                                                         const std::string& puuid) const {
  if (!agent_) return std::nullopt;
  const std::string url = base_url + "/match-history-query/v1/products/lol/" + url_encode_component(puuid) +
                          "/matches?startIndex=0&count=" + std::to_string(kHistoryGameCount);
  for (int attempt = 1; attempt <= kGatewayAttempts; ++attempt) {
    const platform::HttpResponse response = agent_->get(url, bearer(token));
    note_gateway_response(url, response);
    if (!response.answered()) return std::nullopt;
    if (response.status == 403 || response.status == 404) return History{};
    if (response.status == 429) {
      if (attempt == kGatewayAttempts) return std::nullopt;
      sleeper_->sleep_for(kRateLimitStep * attempt);
      continue;
    }
    if (!response.ok()) return std::nullopt;
    auto body = parse_body(response);
    if (!body) return std::nullopt;
    return parse_gateway_history(*body, puuid);
  }
  return std::nullopt;
}

std::optional<History> SgpFetcher::fetch_history_via_lcu(const lcu::LcuClient& lcu, const std::string& puuid) const {
  auto answer = lcu.get_json_value(endpoints::match_history(puuid));
  if (!answer) return std::nullopt;
  return parse_client_history(*answer);
}

std::optional<History> SgpFetcher::fetch_history(const lcu::LcuClient& lcu, const std::optional<SgpCredentials>& creds,
                                                 const std::string& puuid) const {
  if (creds) {
    if (auto history = fetch_history_via_sgp(creds->base_url, creds->token, puuid)) return history;
  }
  return fetch_history_via_lcu(lcu, puuid);
}

std::optional<std::vector<SpectatorPlayer>> SgpFetcher::fetch_spectator_players_via_sgp(
    const std::string& base_url, const std::string& token, const std::string& platform,
    const std::string& puuid) const {
  if (puuid.empty() || !agent_) return std::nullopt;
  const std::string url = base_url + "/gsm/v1/ledge/spectator/region/" + url_encode_component(ascii_upper(platform)) +
                          "/puuid/" + url_encode_component(puuid);
  const platform::HttpResponse response = agent_->get(url, bearer(token));
  note_gateway_response(url, response);
  if (!response.ok()) return std::nullopt;
  auto body = parse_body(response);
  if (!body) return std::nullopt;
  return parse_spectator_roster(*body);
}

void SgpFetcher::note_gateway_response(const std::string& url, const platform::HttpResponse& response) const {
  if (!response.certificate_refused) return;
  certificate_refusal_.with_lock([&](CertificateRefusal& refusal) {
    if (refusal.noted) return;
    refusal.noted = true;
    refusal.pending = platform::url_host(url) + ": " + response.error;
  });
}

std::optional<std::string> SgpFetcher::take_gateway_certificate_refusal() {
  return certificate_refusal_.with_lock(
      [](CertificateRefusal& refusal) { return std::exchange(refusal.pending, std::nullopt); });
}

std::optional<nlohmann::json> SgpFetcher::fetch_live_player_list() const {
  if (!loopback_agent_) return std::nullopt;
  const platform::HttpResponse response = loopback_agent_->get(options_.live_client_base + "/liveclientdata/playerlist");
  if (!response.ok()) return std::nullopt;
  auto body = parse_body(response);
  if (!body || !body->is_array()) return std::nullopt;
  return body;
}

}  // namespace sgp
