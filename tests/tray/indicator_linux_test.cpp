// The indicator on a private session bus (the test runs under dbus-run-session
// and Xvfb): what a desktop's host sees of it and what its menu sends.

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/dbus_menu_linux.h"
#include "tray/fake_bus_service_linux.h"
#include "tray/gtk_thread_linux.h"
#include "tray/menu.h"
#include "tray/tray.h"

namespace tray {
namespace {

using C = TrayCommand;
using namespace std::chrono_literals;
using tray::testing::eventually;

constexpr const char* kItemPath = "/org/ayatana/NotificationItem/vorlink_tolvy_helper";

using ExportedRow = test_support::DbusMenuRow;

class IndicatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(g_getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run under dbus-run-session";
    ASSERT_TRUE(tray::testing::start_gtk_thread());
    // The tray's own connection is the process's shared session bus; the test
    // talks to it like a host, from a connection of its own.
    // Held for the test: the last reference would close it.
    shared_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_NE(shared_, nullptr);
    tray_name_ = g_dbus_connection_get_unique_name(shared_);
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    host_ = g_dbus_connection_new_for_address_sync(
        address, static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                   G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    g_free(address);
    ASSERT_NE(host_, nullptr);
    auto [tx, rx] = command_channel();
    sender_ = std::move(tx);
    receiver_ = std::move(rx);
  }

  void TearDown() override {
    if (handle_) {
      handle_->close();
      EXPECT_TRUE(eventually([&] { return !item_property("Id").has_value(); })) << "the item stays on the bus";
    }
    if (host_) g_object_unref(host_);
    if (shared_) g_object_unref(shared_);
  }

  void spawn(TrayViewState view = {}) {
    auto handle = TrayHandle::spawn(std::move(view), sender_);
    ASSERT_TRUE(handle.ok()) << handle.error();
    handle_.emplace(std::move(handle.value()));
  }

  GVariant* call(const char* path, const char* interface, const char* method, GVariant* parameters,
                 const GVariantType* reply_type) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(host_, tray_name_.c_str(), path, interface, method, parameters,
                                                  reply_type, G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, &error);
    if (error) {
      last_error_ = error->message;
      g_error_free(error);
    }
    return reply;
  }

  std::optional<std::string> item_property(const char* name) {
    GVariant* reply = call(kItemPath, "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", "org.kde.StatusNotifierItem", name), G_VARIANT_TYPE("(v)"));
    if (!reply) return std::nullopt;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    std::string text = g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) || g_variant_is_of_type(value, G_VARIANT_TYPE_OBJECT_PATH)
                           ? g_variant_get_string(value, nullptr)
                           : "";
    g_variant_unref(value);
    g_variant_unref(reply);
    return text;
  }

  std::vector<ExportedRow> menu_rows() {
    const auto path = item_property("Menu");
    if (!path) return {};
    return test_support::read_dbus_menu(host_, tray_name_, *path, &last_error_);
  }

  // The exported row showing `label`, or nothing.
  std::optional<ExportedRow> row_labelled(const std::string& label) {
    for (const auto& row : menu_rows()) {
      if (row.label == label) return row;
    }
    return std::nullopt;
  }

  void click(const ExportedRow& row) {
    const auto path = item_property("Menu");
    ASSERT_TRUE(path.has_value());
    test_support::click_dbus_menu_row(host_, tray_name_, *path, row.id);
  }

  std::optional<TrayCommand> next_command(std::chrono::milliseconds wait = 3s) {
    auto got = receiver_.recv_timeout(wait);
    if (!got.has_value()) return std::nullopt;
    return std::move(*got.value);
  }

  // The exported menu matches the menu model of `view` row by row.
  void expect_menu_shows(const TrayViewState& view) {
    const auto model = context_menu_items(view);
    const auto rows = menu_rows();
    ASSERT_EQ(rows.size(), model.size());
    for (size_t i = 0; i < model.size(); ++i) {
      SCOPED_TRACE("row " + std::to_string(i) + " " + model[i].text);
      EXPECT_TRUE(rows[i].visible);
      if (model[i].separator) {
        EXPECT_EQ(rows[i].type, "separator");
        continue;
      }
      EXPECT_EQ(rows[i].label, model[i].text);
      EXPECT_EQ(rows[i].enabled, !model[i].greyed);
      EXPECT_EQ(rows[i].toggle_state == 1, model[i].checked);
    }
  }

  GDBusConnection* shared_ = nullptr;
  std::string tray_name_;
  std::string last_error_;
  GDBusConnection* host_ = nullptr;
  CommandSender sender_;
  CommandReceiver receiver_;
  std::optional<TrayHandle> handle_;
};

TEST_F(IndicatorTest, RegistersOnTheBusWithTheProgramIconAndTheMenuOfTheViewState) {
  TrayViewState view;
  view.status_text = "待机中（等待选人或对局）";
  view.patch = "15.3";
  view.band = "casual";
  view.show_build = false;
  spawn(view);
  // Registered before spawn returned.
  EXPECT_EQ(item_property("Id"), "vorlink_tolvy_helper") << last_error_;
  EXPECT_EQ(item_property("Title"), kTrayTip);
  EXPECT_EQ(item_property("Status"), "Active");
  // No desktop host on this bus: the program runs on and says so once.
  ASSERT_TRUE(handle_->notice().has_value());
  EXPECT_NE(handle_->notice()->find("StatusNotifierWatcher"), std::string::npos) << *handle_->notice();

  const auto folder = item_property("IconThemePath");
  const auto name = item_property("IconName");
  ASSERT_TRUE(folder && name);
  std::ifstream icon(std::filesystem::path(*folder) / (*name + ".png"), std::ios::binary);
  std::string head(8, '\0');
  icon.read(head.data(), 8);
  EXPECT_EQ(head, "\x89PNG\r\n\x1a\n");

  expect_menu_shows(view);
}

TEST_F(IndicatorTest, ChosenItemsSendTheirCommandsAndGreyedOnesNothing) {
  spawn();
  struct Case {
    const char* label;
    uint8_t tag;
  };
  const Case cases[] = {
      {"显示软件主窗口（实时对局/设置）", 0}, {"进入对局自动弹出战绩面板", 5}, {"选人阶段备战席胜率榜", 2},
      {"坐标校准红框（预览识别区域）", 16},   {"切换分段: 高分段", 18},        {"立即更新最新国服大数据", 19},
      {"打开运行日志 (helper.log)", 22},      {"退出助手", 23},
  };
  for (const auto& c : cases) {
    auto row = row_labelled(c.label);
    ASSERT_TRUE(row.has_value()) << c.label;
    click(*row);
    auto command = next_command();
    ASSERT_TRUE(command.has_value()) << c.label;
    EXPECT_EQ(command->tag(), c.tag) << c.label;
    if (auto band = command->get_if<C::SetBand>()) {
      EXPECT_EQ(band->band, "high");
    }
  }
  // The check marks still show the view state: the worker decides them.
  expect_menu_shows(TrayViewState{});

  // The information lines send nothing.
  click(*row_labelled("状态: 待机中（等待进入选人或对局）"));
  EXPECT_FALSE(next_command(300ms).has_value());

  // While an update runs the bands and the update item are greyed and send nothing.
  handle_->update_state([](TrayViewState& view) { view.updating = true; });
  TrayViewState updating;
  updating.updating = true;
  ASSERT_TRUE(eventually([&] { return row_labelled("正在后台同步最新大数据...").has_value(); }));
  expect_menu_shows(updating);
  click(*row_labelled("切换分段: 中分段"));
  click(*row_labelled("正在后台同步最新大数据..."));
  EXPECT_FALSE(next_command(300ms).has_value());
}

TEST_F(IndicatorTest, ViewChangesReachTheMenu) {
  spawn();
  handle_->update_state([](TrayViewState& view) {
    view.status_text = "选人阶段";
    view.patch = "15.4";
    view.band = "mid";
    view.show_bench = false;
    view.calibrate = true;
  });
  TrayViewState expected;
  expected.status_text = "选人阶段";
  expected.patch = "15.4";
  expected.band = "mid";
  expected.show_bench = false;
  expected.calibrate = true;
  ASSERT_TRUE(eventually([&] { return row_labelled("状态: 选人阶段").has_value(); }));
  expect_menu_shows(expected);
}

TEST_F(IndicatorTest, SecondaryActivationShowsTheMainWindow) {
  spawn();
  GVariant* reply = call(kItemPath, "org.kde.StatusNotifierItem", "SecondaryActivate", g_variant_new("(ii)", 5, 5),
                         nullptr);
  if (reply) g_variant_unref(reply);
  auto command = next_command();
  ASSERT_TRUE(command.has_value());
  EXPECT_TRUE(command->is<C::ShowWindow>());
}

TEST_F(IndicatorTest, WithADesktopHostTheItemRegistersAndTheStartBalloonIsShown) {
  using tray::testing::FakeBusService;
  FakeBusService watcher(
      "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
      R"(<node><interface name="org.kde.StatusNotifierWatcher">
           <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
           <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
           <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
           <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
           <property name="ProtocolVersion" type="i" access="read"/>
         </interface></node>)",
      [](const std::string&, GVariant*) -> GVariant* { return nullptr; });
  ASSERT_TRUE(watcher.ok());
  FakeBusService notifications(
      "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
      R"(<node><interface name="org.freedesktop.Notifications">
           <method name="Notify">
             <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
             <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
             <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
           </method>
           <method name="GetCapabilities"><arg type="as" direction="out"/></method>
           <method name="GetServerInformation">
             <arg type="s" direction="out"/><arg type="s" direction="out"/>
             <arg type="s" direction="out"/><arg type="s" direction="out"/>
           </method>
           <method name="CloseNotification"><arg type="u" direction="in"/></method>
         </interface></node>)",
      [](const std::string& method, GVariant*) -> GVariant* {
        if (method == "Notify") return g_variant_new("(u)", 7u);
        if (method == "GetCapabilities") {
          const gchar* caps[] = {"body", nullptr};
          return g_variant_new("(^as)", caps);
        }
        if (method == "GetServerInformation") return g_variant_new("(ssss)", "fake", "test", "1", "1.2");
        return nullptr;
      });
  ASSERT_TRUE(notifications.ok());

  spawn();
  EXPECT_FALSE(handle_->notice().has_value()) << *handle_->notice();
  ASSERT_TRUE(eventually([&] { return !watcher.calls().empty(); }));
  EXPECT_EQ(watcher.calls()[0].method, "RegisterStatusNotifierItem");
  EXPECT_NE(watcher.calls()[0].arguments.find(kItemPath), std::string::npos) << watcher.calls()[0].arguments;

  auto notified = [&](const std::string& needle) {
    for (const auto& call : notifications.calls()) {
      if (call.method == "Notify" && call.arguments.find(needle) != std::string::npos) return true;
    }
    return false;
  };
  EXPECT_TRUE(eventually([&] { return notified(std::string("'") + kStartBalloonTitle + "'"); }));
  EXPECT_TRUE(notified(std::string("'") + kStartBalloonText + "'"));

  // A title of 70 characters arrives cut to 63.
  std::string title;
  for (int i = 0; i < 70; ++i) title += "新";
  handle_->show_balloon(title, "后台正在拉取最新国服沃林大数据...");
  EXPECT_TRUE(eventually([&] { return notified("'" + title.substr(0, 63 * 3) + "'"); }));
  EXPECT_FALSE(notified("'" + title.substr(0, 64 * 3)));
}

}  // namespace
}  // namespace tray

// Every run gets a session bus of its own: the program restarts itself under
// dbus-run-session, which ends the bus with it.
int main(int argc, char** argv) {
  if (!g_getenv("VORLINK_TRAY_TEST_BUS")) {
    g_setenv("VORLINK_TRAY_TEST_BUS", "1", TRUE);
    g_setenv("NO_AT_BRIDGE", "1", TRUE);  // no accessibility bus to start for the test's windows
    // The path itself: in dbus-run-session's child /proc/self/exe would name dbus-run-session.
    static std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<char*> args = {const_cast<char*>("dbus-run-session"), const_cast<char*>("--"), self.data()};
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp(args[0], args.data());
    perror("dbus-run-session");
    return 127;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
