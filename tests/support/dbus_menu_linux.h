#pragma once
// A desktop tray host's side of a com.canonical.dbusmenu menu: the rows of its
// layout and the "clicked" event, over a GDBusConnection of the test's own.

#include <gio/gio.h>

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

// One top-level row of an exported menu, as a host reads it.
struct DbusMenuRow {
  int32_t id = 0;
  std::string type;  // "separator", or empty for a standard item
  std::string label;
  bool enabled = true;
  bool visible = true;
  int32_t toggle_state = -1;  // -1: not a check item's state
};

// The top-level rows of the menu at `menu_path` of bus name `name` (GetLayout);
// empty when the call fails. `error` (if given) gets the failure's text.
inline std::vector<DbusMenuRow> read_dbus_menu(GDBusConnection* connection, const std::string& name,
                                               const std::string& menu_path, std::string* error = nullptr) {
  std::vector<DbusMenuRow> rows;
  if (!connection) return rows;
  const gchar* no_names[] = {nullptr};
  GError* failure = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(connection, name.c_str(), menu_path.c_str(), "com.canonical.dbusmenu",
                                                "GetLayout", g_variant_new("(ii^as)", 0, -1, no_names),
                                                G_VARIANT_TYPE("(u(ia{sv}av))"), G_DBUS_CALL_FLAGS_NONE, 3000,
                                                nullptr, &failure);
  if (failure) {
    if (error) *error = failure->message;
    g_error_free(failure);
  }
  if (!reply) return rows;
  GVariant* layout = g_variant_get_child_value(reply, 1);
  GVariant* children = g_variant_get_child_value(layout, 2);
  for (gsize i = 0; i < g_variant_n_children(children); ++i) {
    GVariant* boxed = g_variant_get_child_value(children, i);
    GVariant* child = g_variant_get_variant(boxed);
    GVariant* props = g_variant_get_child_value(child, 1);
    DbusMenuRow row;
    g_variant_get_child(child, 0, "i", &row.id);
    const gchar* text = nullptr;
    if (g_variant_lookup(props, "type", "&s", &text)) row.type = text;
    if (g_variant_lookup(props, "label", "&s", &text)) row.label = text;
    gboolean flag = TRUE;
    if (g_variant_lookup(props, "enabled", "b", &flag)) row.enabled = flag;
    if (g_variant_lookup(props, "visible", "b", &flag)) row.visible = flag;
    g_variant_lookup(props, "toggle-state", "i", &row.toggle_state);
    rows.push_back(row);
    g_variant_unref(props);
    g_variant_unref(child);
    g_variant_unref(boxed);
  }
  g_variant_unref(children);
  g_variant_unref(layout);
  g_variant_unref(reply);
  return rows;
}

// Sends the row `id` the "clicked" event, as a host does when it is chosen;
// false when the call fails.
inline bool click_dbus_menu_row(GDBusConnection* connection, const std::string& name, const std::string& menu_path,
                                int32_t id) {
  if (!connection) return false;
  GVariant* reply = g_dbus_connection_call_sync(
      connection, name.c_str(), menu_path.c_str(), "com.canonical.dbusmenu", "Event",
      g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u), nullptr, G_DBUS_CALL_FLAGS_NONE, 3000,
      nullptr, nullptr);
  if (!reply) return false;
  g_variant_unref(reply);
  return true;
}

}  // namespace test_support
