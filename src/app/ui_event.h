#pragma once
// The events other threads post to the UI thread, and the proxy they post through.

#include <cstdint>
#include <memory>

namespace app {

enum class UiEventKind : uint8_t {
  ShowMainWindowOnce = 0,
  ShowMainWindow = 1,
  SetHudVisible = 2,
  SetHudScale = 3,
  SetDarkTitleBar = 4,
  Exit = 5,
  GameEnded = 6,
};

struct UiEvent {
  UiEventKind kind = UiEventKind::ShowMainWindowOnce;
  bool flag = false;   // SetHudVisible, SetDarkTitleBar
  float scale = 1.0f;  // SetHudScale

  static UiEvent show_main_window_once() { return {UiEventKind::ShowMainWindowOnce}; }
  static UiEvent show_main_window() { return {UiEventKind::ShowMainWindow}; }
  static UiEvent set_hud_visible(bool visible) { return {UiEventKind::SetHudVisible, visible}; }
  static UiEvent set_hud_scale(float scale) { return {UiEventKind::SetHudScale, false, scale}; }
  static UiEvent set_dark_title_bar(bool dark) { return {UiEventKind::SetDarkTitleBar, dark}; }
  static UiEvent exit() { return {UiEventKind::Exit}; }
  static UiEvent game_ended() { return {UiEventKind::GameEnded}; }
};

// The receiving side of the UI loop. Events are delivered in the order posted.
class UiEventSink {
 public:
  virtual ~UiEventSink() = default;
  // False once the loop has ended; every sender ignores that.
  virtual bool post(const UiEvent& event) = 0;
};

// A copyable, thread-safe sending end of the UI loop's event queue.
class UiProxy {
 public:
  UiProxy() = default;
  explicit UiProxy(std::shared_ptr<UiEventSink> sink) : sink_(std::move(sink)) {}
  bool send(const UiEvent& event) const { return sink_ && sink_->post(event); }

 private:
  std::shared_ptr<UiEventSink> sink_;
};

}  // namespace app
