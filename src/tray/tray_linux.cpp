// The Linux icon: an Ayatana AppIndicator (a StatusNotifierItem on the session
// bus) with a GTK menu, on the GTK UI thread, reached through GLib's default
// main context; balloons are desktop notifications (libnotify) sent from a
// thread of their own, so a slow notification service never stalls the UI.

#include <gio/gio.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <libnotify/notify.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/channel.h"
#include "base/synchronized.h"
#include "base/thread.h"
#include "tray/hotkeys.h"
#include "tray/icon_file.h"
#include "tray/menu.h"
#include "tray/tray_platform.h"

namespace tray {

namespace {

constexpr const char* kIndicatorId = "vorlink_tolvy_helper";
constexpr const char* kIconName = "vorlink-tolvy-helper";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr int kIconWidth = 64;
// How long the start waits for the indicator's object to appear on the bus.
constexpr guint kRegistrationPollMs = 10;
constexpr int kRegistrationPolls = 300;

std::string item_path() { return std::string("/org/ayatana/NotificationItem/") + kIndicatorId; }

std::string take_error(GError* error) {
  std::string text = error && error->message ? error->message : "未知错误";
  if (error) g_error_free(error);
  return text;
}

// Runs `body` on the GTK thread: at once when called there, else queued on the
// default main context. (g_main_context_invoke would run it on the calling
// thread while the UI thread has not yet entered its loop.) Nothing a body
// throws crosses GLib.
void run_guarded(std::function<void()>& body) {
  try {
    body();
  } catch (...) {
    base::report_failure(base::describe_current_exception());
  }
}

void on_ui_thread(std::function<void()> body) {
  if (g_main_context_is_owner(g_main_context_default())) {
    run_guarded(body);
    return;
  }
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        run_guarded(*static_cast<std::function<void()>*>(data));
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(body)), [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// The icon image in the user's cache folder, where the desktop's host can
// read it. Returns the folder, or nothing when it cannot be written.
std::optional<std::string> write_icon_file() {
  const auto png = ico_png_image(program_icon_file(), kIconWidth);
  if (!png) return std::nullopt;
  gchar* folder = g_build_filename(g_get_user_cache_dir(), "vorlink-tray", nullptr);
  std::string dir = folder;
  g_free(folder);
  if (g_mkdir_with_parents(dir.c_str(), 0700) != 0) return std::nullopt;
  const std::string file = dir + "/" + kIconName + ".png";
  if (!g_file_set_contents(file.c_str(), png->data(), static_cast<gssize>(png->size()), nullptr)) return std::nullopt;
  return dir;
}

// Puts the icon folder on GTK's icon search path. Without a tray host the
// indicator falls back to a GTK status icon, whose library code searches that
// list for the folder and reads past its end when the folder is not on it.
void add_icon_search_folder(const std::string& folder) {
  GtkIconTheme* theme = gtk_icon_theme_get_default();
  if (!theme) return;
  gchar** path = nullptr;
  gint count = 0;
  gtk_icon_theme_get_search_path(theme, &path, &count);
  bool listed = false;
  for (gint i = 0; i < count && !listed; ++i) listed = g_strcmp0(path[i], folder.c_str()) == 0;
  g_strfreev(path);
  if (!listed) gtk_icon_theme_append_search_path(theme, folder.c_str());
}

struct Balloon {
  std::string title;
  std::string text;
};

void balloon_thread(base::Receiver<Balloon> balloons, std::string icon_file) {
  if (!notify_is_initted()) notify_init("沃林托维助手");
  for (;;) {
    auto next = balloons.recv();
    if (!next.has_value()) return;
    NotifyNotification* note = notify_notification_new(next.value->title.c_str(), next.value->text.c_str(),
                                                       icon_file.empty() ? nullptr : icon_file.c_str());
    if (!note) continue;
    (void)notify_notification_show(note, nullptr);  // no notification service: nothing shown
    g_object_unref(note);
  }
}

class GtkTrayIcon final : public TrayIcon, public std::enable_shared_from_this<GtkTrayIcon> {
 public:
  ~GtkTrayIcon() override = default;

  // Any thread.
  void show_balloon(const std::string& title, const std::string& text) override {
    balloons_.with_lock([&](std::optional<base::Sender<Balloon>>& balloons) {
      if (balloons) {
        balloons->send(Balloon{utf8_cut_to_utf16_units(title, kBalloonTitleUnits),
                               utf8_cut_to_utf16_units(text, kBalloonTextUnits)});
      }
    });
  }

  void view_changed() override {
    if (refresh_pending_.exchange(true)) return;
    on_ui_thread([self = shared_from_this()] {
      self->refresh_pending_ = false;
      self->refresh();
    });
  }

  void close() override {
    balloons_.set(std::nullopt);  // the balloon thread ends once the queue is drained
    on_ui_thread([self = shared_from_this()] { self->destroy(); });
  }

  // GTK thread: the menu, the indicator and the balloon thread. Without a
  // session bus there is no indicator; the balloons then go nowhere.
  base::Result<void> create(bool with_indicator) {
    std::string icon_file;
    std::optional<std::string> icon_dir = write_icon_file();
    if (icon_dir) icon_file = *icon_dir + "/" + kIconName + ".png";
    start_balloons(icon_file);
    show_balloon(kStartBalloonTitle, kStartBalloonText);
    if (!with_indicator) return base::ok();

    build_menu();
    if (icon_dir) add_icon_search_folder(*icon_dir);
    indicator_ = icon_dir ? app_indicator_new_with_path(kIndicatorId, kIconName,
                                                        APP_INDICATOR_CATEGORY_APPLICATION_STATUS, icon_dir->c_str())
                          : app_indicator_new(kIndicatorId, "application-x-executable",
                                              APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    if (!indicator_) {
      destroy();
      balloons_.set(std::nullopt);
      return base::err("创建托盘图标失败");
    }
    app_indicator_set_title(indicator_, utf8_cut_to_utf16_units(kTrayTip, kTipUnits).c_str());
    app_indicator_set_menu(indicator_, GTK_MENU(menu_));
    // A middle click (the host's secondary activation) shows the main window.
    if (show_window_item_) app_indicator_set_secondary_activate_target(indicator_, show_window_item_);
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
    keep_alive_ = shared_from_this();
    return base::ok();
  }

 private:
  void start_balloons(const std::string& icon_file) {
    auto [tx, rx] = base::channel<Balloon>();
    balloons_.set(std::move(tx));
    auto receiver = std::make_shared<base::Receiver<Balloon>>(std::move(rx));
    base::spawn_detached("tray-balloons", [receiver, icon_file] { balloon_thread(std::move(*receiver), icon_file); });
  }

  void build_menu() {
    menu_ = gtk_menu_new();
    g_object_ref_sink(menu_);
    for (const MenuItem& item : context_menu_items(current_view().value_or(TrayViewState{}))) {
      GtkWidget* widget = nullptr;
      if (item.separator) {
        widget = gtk_separator_menu_item_new();
      } else if (is_checkable(item.id)) {
        widget = gtk_check_menu_item_new_with_label(item.text.c_str());
      } else {
        widget = gtk_menu_item_new_with_label(item.text.c_str());
      }
      if (!item.separator) {
        g_object_set_data(G_OBJECT(widget), "tray-id", GUINT_TO_POINTER(item.id));
        g_signal_connect(widget, "activate", G_CALLBACK(&GtkTrayIcon::on_activate), this);
      }
      if (item.id == kMenuShowWindow) show_window_item_ = widget;
      gtk_menu_shell_append(GTK_MENU_SHELL(menu_), widget);
      rows_.push_back(widget);
    }
    refresh();
    gtk_widget_show_all(menu_);
  }

  static bool is_checkable(uint32_t id) {
    return (id >= kMenuToggleBench && id <= kMenuToggleAutoPanel) || (id >= kMenuBandNormal && id <= kMenuBandHigh);
  }

  static std::optional<TrayViewState> current_view() {
    std::optional<TrayViewState> view;
    tray_shared()->with([&](TrayShared& shared) { view = shared.view; });
    return view;
  }

  // Brings the menu's rows to the shared view state.
  void refresh() {
    if (!menu_) return;
    auto view = current_view();
    if (!view) return;  // poisoned: the menu stays as it was and sends nothing
    const auto items = context_menu_items(*view);
    refreshing_ = true;
    for (size_t i = 0; i < items.size() && i < rows_.size(); ++i) {
      const MenuItem& item = items[i];
      if (item.separator) continue;
      GtkWidget* row = rows_[i];
      if (gtk_menu_item_get_label(GTK_MENU_ITEM(row)) != item.text) {
        gtk_menu_item_set_label(GTK_MENU_ITEM(row), item.text.c_str());
      }
      // Setting the check mark activates the item: refreshing_ keeps that from sending.
      if (GTK_IS_CHECK_MENU_ITEM(row)) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(row), item.checked);
      gtk_widget_set_sensitive(row, !item.greyed);
    }
    refreshing_ = false;
  }

  static void on_activate(GtkMenuItem* item, gpointer self_pointer) {
    auto* self = static_cast<GtkTrayIcon*>(self_pointer);
    if (self->refreshing_) return;
    try {
      // A greyed row cannot be chosen, whatever the host lets through.
      if (gtk_widget_get_sensitive(GTK_WIDGET(item))) {
        menu_item_chosen(GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(item), "tray-id")));
      }
      // A check item flips its own mark when chosen; the view state decides it.
      self->view_changed();
    } catch (...) {
      base::report_failure(base::describe_current_exception());
    }
  }

  void destroy() {
    if (indicator_) {
      app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_PASSIVE);
      g_object_unref(indicator_);  // takes the item off the bus
      indicator_ = nullptr;
    }
    if (menu_) {
      gtk_widget_destroy(menu_);
      g_object_unref(menu_);
      menu_ = nullptr;
    }
    rows_.clear();
    show_window_item_ = nullptr;
    keep_alive_.reset();
  }

  // Any thread.
  base::Synchronized<std::optional<base::Sender<Balloon>>> balloons_;
  std::atomic<bool> refresh_pending_{false};

  // GTK thread only.
  AppIndicator* indicator_ = nullptr;
  GtkWidget* menu_ = nullptr;
  GtkWidget* show_window_item_ = nullptr;
  std::vector<GtkWidget*> rows_;
  bool refreshing_ = false;
  // The icon lives while its menu can call it, whether or not a handle is kept.
  std::shared_ptr<GtkTrayIcon> keep_alive_;
};

std::optional<std::string> join_notices(std::optional<std::string> first, std::optional<std::string> second) {
  if (!first) return second;
  if (!second) return first;
  return *first + "；" + *second;
}

// The start's last step: waits on the GTK thread, without blocking it, until
// the indicator's object answers on the bus, then answers the spawn.
struct PendingStart {
  std::shared_ptr<GtkTrayIcon> icon;
  GDBusConnection* bus = nullptr;
  base::Sender<TrayReply> reply;
  std::optional<std::string> notice;
  int polls_left = kRegistrationPolls;

  ~PendingStart() {
    if (bus) g_object_unref(bus);
  }
};

void finish_start(std::unique_ptr<PendingStart> pending, bool registered) {
  std::optional<std::string> notice;
  if (!registered) {
    notice = "托盘图标未能在会话总线上登记，不显示托盘图标";
  } else {
    GVariant* owned = g_dbus_connection_call_sync(pending->bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner",
                                                  g_variant_new("(s)", kWatcherName), G_VARIANT_TYPE("(b)"),
                                                  G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    gboolean has_host = FALSE;
    if (owned) {
      g_variant_get(owned, "(b)", &has_host);
      g_variant_unref(owned);
    }
    if (!has_host) notice = "桌面没有托盘区域（StatusNotifierWatcher），托盘图标可能不显示";
  }
  pending->reply.send(TrayStarted{pending->icon, join_notices(std::move(pending->notice), std::move(notice))});
}

void poll_registration(std::unique_ptr<PendingStart> pending);

void registration_answered(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingStart> pending(static_cast<PendingStart*>(data));
  GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
  if (answer) {
    g_variant_unref(answer);
    finish_start(std::move(pending), true);
  } else if (--pending->polls_left <= 0) {
    finish_start(std::move(pending), false);
  } else {
    poll_registration(std::move(pending));
  }
}

void poll_registration(std::unique_ptr<PendingStart> pending) {
  g_timeout_add(
      kRegistrationPollMs,
      [](gpointer data) -> gboolean {
        auto* pending = static_cast<PendingStart*>(data);
        // Asks the item for its id through the bus, as a host would.
        g_dbus_connection_call(pending->bus, g_dbus_connection_get_unique_name(pending->bus), item_path().c_str(),
                               "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", kItemInterface, "Id"),
                               G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, &registration_answered,
                               pending);
        return G_SOURCE_REMOVE;
      },
      pending.release());
}

void start_on_ui_thread(base::Sender<TrayReply> reply) {
  if (!gdk_display_get_default()) {
    reply.send(base::err("托盘启动失败: 没有图形界面"));
    return;
  }
  std::optional<std::string> notice;
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) notice = "没有会话总线，不显示托盘图标: " + take_error(error);

  auto icon = std::make_shared<GtkTrayIcon>();
  if (auto created = icon->create(bus != nullptr); !created.ok()) {
    if (bus) g_object_unref(bus);
    reply.send(base::err(created.error()));
    return;
  }
  if (auto poller = start_hotkey_poller(); !poller.ok()) notice = join_notices(std::move(notice), poller.error());
  notice = join_notices(std::move(notice), hotkey_notice());
  if (!bus) {
    reply.send(TrayStarted{icon, notice});
    return;
  }
  auto pending = std::make_unique<PendingStart>();
  pending->icon = icon;
  pending->bus = bus;
  pending->reply = std::move(reply);
  pending->notice = std::move(notice);
  poll_registration(std::move(pending));
}

}  // namespace

bool start_platform_tray(base::Sender<TrayReply> reply) {
  // Waiting on the UI thread for work queued on the UI thread would never end.
  if (g_main_context_is_owner(g_main_context_default())) {
    reply.send(base::err("托盘不能在界面线程上启动"));
    return true;
  }
  auto shared_reply = std::make_shared<base::Sender<TrayReply>>(std::move(reply));
  on_ui_thread([shared_reply] {
    base::Sender<TrayReply> reply = std::move(*shared_reply);
    start_on_ui_thread(std::move(reply));
  });
  return true;
}

}  // namespace tray
