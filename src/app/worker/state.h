#pragma once
// The backend worker's phase and working state: what lives across its cycles.
// Only the worker thread touches it (checked in debug builds by `thread`);
// other threads reach the worker through the command channel and the three
// result channels.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/worker/champ_select.h"
#include "app/worker/choice.h"
#include "app/worker/ocr_on_demand.h"
#include "app/worker/services.h"
#include "base/channel.h"
#include "base/synchronized.h"
#include "config/config.h"

namespace app {

enum class WorkerPhase : uint8_t {
  Idle = 0,          // no game, no champion select
  ChampSelect = 1,   // a champion-select session exists
  InGame = 2,        // a game is running (or test mode)
  AugmentPopup = 3,  // the augment choice is on screen with its badges
};

// The band that was updated, or the error text.
using DataUpdateResult = base::Result<std::string>;
using UpdateCheckOutcome = base::Result<UpdateCheckResult>;
using DownloadOutcome = base::Result<DownloadedInstaller>;

// A result channel: the worker keeps the receiver and hands out copies of the sender.
template <class T>
struct ResultChannel {
  base::Sender<T> sender;
  base::Receiver<T> receiver;

  static ResultChannel create() {
    auto [tx, rx] = base::channel<T>();
    return {std::move(tx), std::move(rx)};
  }
};

struct WorkerState {
  // The worker thread: the first to reach the state through the calls below.
  base::ThreadChecker thread;

  WorkerServices services;

  // Set once at start-up.
  config::Config config;
  std::filesystem::path config_path;
  std::filesystem::path base_dir;
  std::shared_ptr<const matcher::AugmentDatabase> db;
  std::unique_ptr<OnDemandOcr> ocr;  // null: card recognition is off
  std::unique_ptr<LiveGame> live;
  std::shared_ptr<ClientApi> lcu;  // null without a client API client
  std::shared_ptr<MatchFetcher> fetcher;
  std::shared_ptr<web_panel::WebPanelHandle> panel;
  std::optional<overlay::OverlayHandle> overlay;
  std::unique_ptr<TrayControl> tray;
  UiProxy ui;
  int32_t screen_w = 1;
  int32_t screen_h = 1;
  std::vector<config::ScreenRect> card_rects;
  std::vector<config::ScreenRect> card_rects_4;

  // Channels.
  std::unique_ptr<CommandSource> commands;
  ResultChannel<DataUpdateResult> data_update_results;
  ResultChannel<UpdateCheckOutcome> update_check_results;
  ResultChannel<DownloadOutcome> download_results;

  // Loop bookkeeping.
  WorkerPhase phase = WorkerPhase::Idle;
  bool calibrating = false;
  std::optional<tray::TrayCommand> pending_command;
  bool quit_requested = false;
  std::string update_download_url;
  std::string update_page_url;

  // Game state that commands and phases share.
  std::string current_champion;
  std::vector<std::string> enemy_champions;
  std::vector<std::string> picked_augments;    // at most 4, oldest first
  std::vector<std::string> picked_archetypes;  // distinct, never trimmed by picks
  bool hud_pinned = false;
  uint32_t ingame_cycles = 0;
  ChampSelectState champ_select;
  AugmentChoiceState choice;

  // What a fetch run or the watcher is handed now.
  FetchContext fetch_context() const;
  // log_line with the base directory and the panel.
  void log(const std::string& message) const;
  // Starts a detached job; false (recorded in the crash log) when it cannot start.
  bool spawn(const std::string& name, std::function<void()> body) const;
};

}  // namespace app
