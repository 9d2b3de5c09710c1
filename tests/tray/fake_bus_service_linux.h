/*
 * Runs a D-Bus service on its own thread and keeps a record of the method calls made to it. The
 * constructor blocks until that thread has registered the object and requested the name, and ok()
 * tells whether both worked. Calls then arrive on the service thread, which records each one and
 * replies with what the given Answer returns. The test reads the record through calls(), and a
 * mutex guards it between the two threads. The destructor ends the loop and joins the thread.
 */
#pragma once
// A service on the test's session bus (a desktop's tray host, a notification
// daemon): its own connection, name and main loop on a thread of its own,
// recording every method call it receives.

#include <gio/gio.h>

#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tray::testing {

struct BusCall {
  std::string method;
  std::string arguments;  // the parameters as GVariant text
};

class FakeBusService {
 public:
  // Answers a call: the reply's value (may be null for no values).
  using Answer = std::function<GVariant*(const std::string& method, GVariant* parameters)>;

  FakeBusService(std::string name, std::string path, std::string introspection, Answer answer)
      : name_(std::move(name)), path_(std::move(path)), xml_(std::move(introspection)), answer_(std::move(answer)) {
    std::promise<bool> ready;
    auto started = ready.get_future();
    thread_ = std::thread([this, &ready] { run(ready); });
    ok_ = started.get();
  }

  ~FakeBusService() {
    // loop_ stays null when the start failed. The thread then ends by itself and only the join is
    // left to do.
    if (loop_) {
      g_main_context_invoke(
          context_,
          [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
          },
          loop_);
    }
    if (thread_.joinable()) thread_.join();
  }

  bool ok() const { return ok_; }

  // Returns a copy taken under the lock, so the caller can walk it while new calls keep arriving.
  std::vector<BusCall> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  void run(std::promise<bool>& ready) {
    context_ = g_main_context_new();
    // GDBus delivers an object's method calls in the context that was the thread's default at
    // registration, so this push must come before the object is registered.
    g_main_context_push_thread_default(context_);
    GDBusConnection* connection = nullptr;
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml_.c_str(), nullptr);
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (address && node) {
      // A connection of its own, not the process's shared one, so closing it below leaves the
      // other users of the session bus alone.
      connection = g_dbus_connection_new_for_address_sync(
          address, static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                     G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, nullptr);
    }
    g_free(address);
    bool registered = false;
    if (connection) {
      static const GDBusInterfaceVTable vtable = {&FakeBusService::on_call, nullptr, nullptr, {}};
      // The object is registered before the name is requested, so a client that sees the name
      // appear finds the object already there. Only the first interface of the XML is served.
      registered = g_dbus_connection_register_object(connection, path_.c_str(), node->interfaces[0], &vtable, this,
                                                     nullptr, nullptr) != 0;
      GVariant* owned = g_dbus_connection_call_sync(
          connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
          g_variant_new("(su)", name_.c_str(), 4u /* do not queue */), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
          2000, nullptr, nullptr);
      guint32 reply = 0;
      if (owned) {
        g_variant_get(owned, "(u)", &reply);
        g_variant_unref(owned);
      }
      // With queuing off, a name that someone else holds gives a reply other than 1, and the start
      // counts as failed.
      registered = registered && reply == 1;  // primary owner
    }
    if (!registered) {
      ready.set_value(false);
    } else {
      loop_ = g_main_loop_new(context_, FALSE);
      ready.set_value(true);
      g_main_loop_run(loop_);
      g_main_loop_unref(loop_);
    }
    if (connection) {
      g_dbus_connection_close_sync(connection, nullptr, nullptr);
      g_object_unref(connection);
    }
    if (node) g_dbus_node_info_unref(node);
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }

  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                      GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<FakeBusService*>(data);
    gchar* text = g_variant_print(parameters, FALSE);
    {
      // The call is recorded before the reply goes out, so a test that has its reply finds the
      // call in calls(). The lock is released before answer_ runs, so an answer may itself call
      // calls().
      std::lock_guard lock(self->mutex_);
      self->calls_.push_back(BusCall{method, text});
    }
    g_free(text);
    g_dbus_method_invocation_return_value(invocation, self->answer_(method, parameters));
  }

  std::string name_;
  std::string path_;
  std::string xml_;
  Answer answer_;
  std::thread thread_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  bool ok_ = false;
  std::mutex mutex_;
  std::vector<BusCall> calls_;
};

}  // namespace tray::testing
