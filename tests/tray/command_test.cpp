/*
 * Checks the tray's commands and the channel that carries them to the worker. Tags and names are
 * compared with a fixed table, one row for each kind of command. The channel tests then follow
 * commands from sender to receiver: order, ownership of texts, waking a waiting receiver, and the
 * result of a send once the receiver is destroyed.
 */
#include "tray/command.h"

#include <gtest/gtest.h>

#include <thread>

namespace tray {
namespace {

using C = TrayCommand;

TEST(TrayCommand, TagsFollowTheFixedNumbering) {
  struct Case {
    TrayCommand command;
    uint8_t tag;
    const char* name;
  };
  const std::vector<Case> cases = {
      {C::ShowWindow{}, 0, "ShowWindow"},
      {C::PanelReady{}, 1, "PanelReady"},
      {C::ToggleBench{}, 2, "ToggleBench"},
      {C::ToggleBuild{}, 3, "ToggleBuild"},
      {C::SetHudScale{1.15f}, 4, "SetHudScale"},
      {C::ToggleAutoPanel{}, 5, "ToggleAutoPanel"},
      {C::ToggleChatHotkey{}, 6, "ToggleChatHotkey"},
      {C::SetAutoBenchSwap{true}, 7, "SetAutoBenchSwap"},
      {C::AddBenchWish{17}, 8, "AddBenchWish"},
      {C::RemoveBenchWish{17}, 9, "RemoveBenchWish"},
      {C::SendTeamChat{true}, 10, "SendTeamChat"},
      {C::TabHeld{false}, 11, "TabHeld"},
      {C::ToggleHudPin{}, 12, "ToggleHudPin"},
      {C::AddPickedAugment{"量子计算"}, 13, "AddPickedAugment"},
      {C::RemovePickedAugment{"量子计算"}, 14, "RemovePickedAugment"},
      {C::ClearPickedAugments{}, 15, "ClearPickedAugments"},
      {C::ToggleCalibrate{}, 16, "ToggleCalibrate"},
      {C::SetTheme{true}, 17, "SetTheme"},
      {C::SetBand{"mid"}, 18, "SetBand"},
      {C::UpdateData{}, 19, "UpdateData"},
      {C::CheckAppUpdate{}, 20, "CheckAppUpdate"},
      {C::InstallAppUpdate{}, 21, "InstallAppUpdate"},
      {C::OpenLog{}, 22, "OpenLog"},
      {C::Quit{}, 23, "Quit"},
  };
  // A command kind added to the variant without a row here makes the sizes differ, so the
  // numbering cannot grow unchecked.
  ASSERT_EQ(cases.size(), std::variant_size_v<TrayCommand::Value>);
  for (const auto& c : cases) {
    EXPECT_EQ(c.command.tag(), c.tag) << c.name;
    EXPECT_STREQ(command_name(c.command), c.name);
  }
}

TEST(TrayCommand, ChannelKeepsEachProducersOrderAndOwnsTexts) {
  auto [sender, receiver] = command_channel();
  std::string name = "量子计算";
  sender.send(C::AddPickedAugment{name});
  name.clear();  // the command owns its copy
  sender.send(C::SetHudScale{0.85f});
  sender.send(C::Quit{});

  auto first = receiver.try_recv();
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(first.value->is<C::AddPickedAugment>());
  EXPECT_EQ(first.value->get_if<C::AddPickedAugment>()->name, "量子计算");
  auto second = receiver.try_recv();
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second.value->get_if<C::SetHudScale>()->scale, 0.85f);
  EXPECT_TRUE(receiver.try_recv().value->is<C::Quit>());
  EXPECT_FALSE(receiver.try_recv().has_value());
}

TEST(TrayCommand, SendWakesAWaitingWorkerAtOnce) {
  auto [sender, receiver] = command_channel();
  // The init-capture copies the sender, because C++17 does not let a lambda capture a structured
  // binding directly.
  std::thread producer([sender = sender] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    sender.send(C::ShowWindow{});
  });
  const auto start = std::chrono::steady_clock::now();
  auto got = receiver.recv_timeout(std::chrono::seconds(5));
  // The join comes before the ASSERT, since an early return with a joinable thread would terminate
  // the program.
  producer.join();
  ASSERT_TRUE(got.has_value());
  EXPECT_TRUE(got.value->is<C::ShowWindow>());
  // The command is sent after about 20 ms. A receiver that noticed it only at its 5 s timeout
  // would still return it, but would miss this 4 s bound.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
}

TEST(TrayCommand, SendingAfterTheWorkerHasGoneFailsQuietly) {
  auto [sender, receiver] = command_channel();
  { auto gone = std::move(receiver); }
  // The receiver was moved into a local that died at its closing brace, so the send has no
  // receiving end left.
  EXPECT_FALSE(sender.send(C::SetBand{"high"}));
}

}  // namespace
}  // namespace tray
