// GTK 3 + WebKitGTK 4.1 windows for the UI thread.

#include <gdk/gdkx.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <X11/Xlib.h>

#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <optional>
#include <string>
#include <deque>
#include <filesystem>
#include <mutex>

#include "app/ui_handler.h"
#include "app/ui_toolkit.h"
#include "app/window_facts.h"
#include "web_panel/embedded.h"

namespace app {

namespace {

// Posts events to the GTK main loop in order: one idle callback drains a queue.
class GtkEventQueue final : public UiEventSink {
 public:
  using Handler = void (*)(void* context, const UiEvent& event);

  void set_handler(Handler handler, void* context) {
    std::lock_guard lock(mutex_);
    handler_ = handler;
    context_ = context;
  }

  bool post(const UiEvent& event) override {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    queue_.push_back(event);
    if (!scheduled_) {
      scheduled_ = true;
      g_idle_add_full(G_PRIORITY_DEFAULT, &GtkEventQueue::drain, this, nullptr);
    }
    return true;
  }

  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }

 private:
  static gboolean drain(gpointer self_pointer) {
    auto* self = static_cast<GtkEventQueue*>(self_pointer);
    std::deque<UiEvent> batch;
    Handler handler;
    void* context;
    {
      std::lock_guard lock(self->mutex_);
      batch.swap(self->queue_);
      self->scheduled_ = false;
      handler = self->handler_;
      context = self->context_;
    }
    for (const auto& event : batch) {
      if (handler) handler(context, event);
    }
    return G_SOURCE_REMOVE;
  }

  std::mutex mutex_;
  std::deque<UiEvent> queue_;
  bool scheduled_ = false;
  bool closed_ = false;
  Handler handler_ = nullptr;
  void* context_ = nullptr;
};

// The program's logo, shipped with the pages, at the two sizes a window shows.
GList* program_icons() {
  GList* icons = nullptr;
  const auto png = web_panel::embedded_file("images/app_icon.png");
  if (!png) return icons;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  const bool loaded = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png->data()), png->size(), nullptr) &&
                      gdk_pixbuf_loader_close(loader, nullptr);
  GdkPixbuf* logo = loaded ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (logo) {
    for (int size : {48, 16}) {
      if (GdkPixbuf* scaled = gdk_pixbuf_scale_simple(logo, size, size, GDK_INTERP_BILINEAR)) {
        icons = g_list_append(icons, scaled);
      }
    }
  }
  g_object_unref(loader);
  return icons;
}

GdkMonitor* primary_monitor() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  return monitor;
}

int monitor_scale() {
  GdkMonitor* monitor = primary_monitor();
  return monitor ? std::max(gdk_monitor_get_scale_factor(monitor), 1) : 1;
}

// How long a hidden main window keeps its page: long enough for a quick
// reopen, short enough that a program left in the tray holds no web process.
constexpr std::chrono::milliseconds kHiddenMainPageLifetime = std::chrono::seconds(30);

// The in-game overlay's X window (src/overlay) also keeps itself on top; the
// HUD lets it be rather than take turns with it.
constexpr const char* kOverlayWindowName = "VorlinkTolvyOverlay";

std::filesystem::path web_view_data_folder() {
  // Per user: a shared temporary folder would let another user take the name first.
  return std::filesystem::path(g_get_user_cache_dir()) / kWebViewDataFolder;
}

class GtkUi final : public UiToolkit, public UiWindows {
 public:
  explicit GtkUi(std::chrono::milliseconds hidden_main_page_lifetime)
      : queue_(std::make_shared<GtkEventQueue>()), hidden_main_page_lifetime_(hidden_main_page_lifetime) {
    queue_->set_handler(&GtkUi::on_event, this);
  }

  UiProxy proxy() override { return UiProxy(queue_); }

  base::Result<void> create_main_window() override {
    main_window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    if (!main_window_) return base::err("gtk_window_new");
    g_object_ref_sink(main_window_);
    gtk_window_set_title(GTK_WINDOW(main_window_), kMainWindowTitle);
    gtk_window_set_default_size(GTK_WINDOW(main_window_), kMainWindowWidth, kMainWindowHeight);
    GdkGeometry hints{};
    hints.min_width = kMainWindowMinWidth;
    hints.min_height = kMainWindowMinHeight;
    gtk_window_set_geometry_hints(GTK_WINDOW(main_window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
    if (GList* icons = program_icons()) {
      gtk_window_set_icon_list(GTK_WINDOW(main_window_), icons);
      g_list_free_full(icons, g_object_unref);
    }
    g_signal_connect(main_window_, "delete-event", G_CALLBACK(&GtkUi::on_main_close), nullptr);
    g_signal_connect(main_window_, "realize", G_CALLBACK(&GtkUi::on_main_realize), this);
    g_signal_connect(main_window_, "hide", G_CALLBACK(&GtkUi::on_main_hidden), this);
    return base::ok();
  }

  // The view itself is made when the window is shown (show_main) and let go
  // a while after it is hidden: only its data folder must be ready here.
  base::Result<void> create_main_web_view(const std::string& url) override {
    if (!shared_context()) return base::err("WebKitWebContext");
    main_url_ = url;
    return base::ok();
  }

  // The HUD's window; its page is made when it is first shown in a game.
  // An override-redirect (popup) window: no window manager places it, and it
  // keeps itself above the game (keep_hud_on_top), with or without one.
  base::Result<void> create_hud(const std::string& url) override {
    if (!shared_context()) return base::err("创建悬浮窗网页视图失败");
    GtkWidget* window = gtk_window_new(GTK_WINDOW_POPUP);
    if (!window) return base::err("创建悬浮窗失败");
    GtkWindow* hud = GTK_WINDOW(window);
    gtk_window_set_title(hud, kHudWindowTitle);
    gtk_window_set_default_size(hud, kHudWindowWidth, kHudWindowHeight);
    gtk_window_set_decorated(hud, FALSE);
    gtk_window_set_skip_taskbar_hint(hud, TRUE);
    gtk_window_set_skip_pager_hint(hud, TRUE);
    gtk_window_set_accept_focus(hud, FALSE);
    gtk_window_set_focus_on_map(hud, FALSE);
    gtk_window_set_type_hint(hud, GDK_WINDOW_TYPE_HINT_UTILITY);
    // The HUD lives as long as the program: a close request is ignored.
    g_signal_connect(window, "delete-event", G_CALLBACK(gtk_true), nullptr);
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window))) {
      gtk_widget_set_visual(window, rgba);
    }
    gtk_widget_set_app_paintable(window, TRUE);
    gtk_widget_realize(window);
    make_click_through(window);
    hud_window_ = window;
    hud_url_ = url;
    watch_stacking();
    return base::ok();
  }

  void show_error_box(const std::string& caption, const std::string& text) override {
    GtkWidget* dialog =
        gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
  }

  int run_event_loop() override {
    gtk_main();
    queue_->close();
    return 0;
  }

  // UiWindows, called only from the event handler on this thread.
  void show_main() override {
    cancel_main_page_release();
    if (!main_view_) make_main_view();
    gtk_widget_show(main_window_);
  }
  bool main_minimized() override {
    GdkWindow* gdk_window = gtk_widget_get_window(main_window_);
    return gdk_window && (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_ICONIFIED);
  }
  void restore_main() override { gtk_window_deiconify(GTK_WINDOW(main_window_)); }
  void focus_main() override {
    if (!gtk_widget_get_visible(main_window_) || main_minimized()) return;
    if (gtk_window_is_active(GTK_WINDOW(main_window_))) return;
    gtk_window_present(GTK_WINDOW(main_window_));
  }
  void set_dark_title_bar(bool dark) override {
    dark_title_bar_ = dark;
    apply_title_bar_theme();
  }

  bool has_hud() override { return hud_window_ != nullptr; }
  void hide_hud() override { gtk_widget_hide(hud_window_); }
  void prepare_hud_page() override {
    if (hud_view_) return;
    hud_view_ = new_view();
    if (!hud_view_) return;
    GdkRGBA transparent{0, 0, 0, 0};
    webkit_web_view_set_background_color(hud_view_, &transparent);
    g_signal_connect(hud_view_, "load-changed", G_CALLBACK(&GtkUi::on_hud_load_changed), this);
    gtk_container_add(GTK_CONTAINER(hud_window_), GTK_WIDGET(hud_view_));
    gtk_widget_show(GTK_WIDGET(hud_view_));
    webkit_web_view_load_uri(hud_view_, hud_url_.c_str());
  }
  void release_hud_page() override {
    if (!hud_view_) return;
    gtk_widget_destroy(GTK_WIDGET(hud_view_));
    hud_view_ = nullptr;
    release_context_when_unused();
  }
  double hud_scale_factor() override {
    GdkWindow* gdk_window = gtk_widget_get_window(hud_window_);
    return gdk_window ? gdk_window_get_scale_factor(gdk_window) : monitor_scale();
  }
  void screen_size(int32_t& width, int32_t& height) override {
    width = height = 0;
    if (GdkMonitor* monitor = primary_monitor()) {
      GdkRectangle area;
      gdk_monitor_get_geometry(monitor, &area);
      const int scale = monitor_scale();
      width = area.width * scale;
      height = area.height * scale;
    }
  }
  void run_hud_script(const std::string& script) override {
    // A page still loading gets it again once loaded (on_hud_load_changed).
    hud_script_ = script;
    if (hud_view_) evaluate(hud_view_, script);
  }
  void place_and_show_hud(const HudLayout& layout) override {
    // GTK places windows in logical pixels; the layout is in physical ones.
    const int scale = std::max(gdk_window_get_scale_factor(gtk_widget_get_window(hud_window_)), 1);
    GtkWindow* hud = GTK_WINDOW(hud_window_);
    gtk_window_move(hud, layout.x / scale, layout.y / scale);
    gtk_window_resize(hud, std::max(layout.width / scale, 1), std::max(layout.height / scale, 1));
    gtk_widget_show(hud_window_);
    gdk_window_raise(gtk_widget_get_window(hud_window_));
  }
  void quit_loop() override {
    queue_->close();
    gtk_main_quit();
  }

 private:
  static void on_event(void* self, const UiEvent& event) {
    auto* ui = static_cast<GtkUi*>(self);
    ui_event_handler(ui->state_, event, *ui);
  }

  static gboolean on_main_close(GtkWidget* window, GdkEvent*, gpointer) {
    gtk_widget_hide(window);
    return TRUE;
  }

  static void on_main_realize(GtkWidget*, gpointer self) { static_cast<GtkUi*>(self)->apply_title_bar_theme(); }

  static void on_main_hidden(GtkWidget*, gpointer self) { static_cast<GtkUi*>(self)->schedule_main_page_release(); }

  static void on_hud_load_changed(WebKitWebView* view, WebKitLoadEvent load_event, gpointer self) {
    auto* ui = static_cast<GtkUi*>(self);
    if (load_event == WEBKIT_LOAD_FINISHED && !ui->hud_script_.empty()) evaluate(view, ui->hud_script_);
  }

  static void evaluate(WebKitWebView* view, const std::string& script) {
    webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  }

  // A view in the shared data folder. A view related to an existing one shares
  // its web process (and settings): one process for both pages instead of one each.
  WebKitWebView* new_view() {
    WebKitWebView* relative = main_view_ ? main_view_ : hud_view_;
    GtkWidget* widget = relative ? webkit_web_view_new_with_related_view(relative)
                                 : webkit_web_view_new_with_context(shared_context());
    if (!widget) return nullptr;
    WebKitWebView* view = WEBKIT_WEB_VIEW(widget);
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_developer_extras(settings, TRUE);
    // Script errors and console lines of both pages are written out by the
    // web process ("... CONSOLE JS ERROR ..." on standard error), where a
    // developer or a test can read them.
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
    // Both pages are small and mostly still: drawing them without GL costs
    // less than a GL context, most of all where GL is itself software.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    return view;
  }

  void make_main_view() {
    main_view_ = new_view();
    if (!main_view_) return;
    GdkRGBA background{245 / 255.0, 247 / 255.0, 250 / 255.0, 1.0};
    webkit_web_view_set_background_color(main_view_, &background);
    gtk_container_add(GTK_CONTAINER(main_window_), GTK_WIDGET(main_view_));
    gtk_widget_show(GTK_WIDGET(main_view_));
    webkit_web_view_load_uri(main_view_, main_url_.c_str());
  }

  // Destroying the view ends its page; the web process exits with its last page.
  // What the page keeps lives in its local storage, in the shared data folder.
  void schedule_main_page_release() {
    cancel_main_page_release();
    release_timer_ = g_timeout_add(static_cast<guint>(hidden_main_page_lifetime_.count()), &GtkUi::release_main_page,
                                   this);
  }

  void cancel_main_page_release() {
    if (release_timer_ != 0) g_source_remove(release_timer_);
    release_timer_ = 0;
  }

  static gboolean release_main_page(gpointer self_pointer) {
    auto* self = static_cast<GtkUi*>(self_pointer);
    self->release_timer_ = 0;
    if (self->main_view_ && !gtk_widget_get_visible(self->main_window_)) {
      gtk_widget_destroy(GTK_WIDGET(self->main_view_));
      self->main_view_ = nullptr;
      self->release_context_when_unused();
    }
    return G_SOURCE_REMOVE;
  }

  // With no page left, the context goes too, and with it the network process;
  // the next view makes it again over the same data folder.
  void release_context_when_unused() {
    if (main_view_ || hud_view_ || !context_) return;
    g_object_unref(context_);
    context_ = nullptr;
  }

  // Without a window manager, keep-above means nothing: a game that raises
  // itself would cover the HUD. Every restacking of another top-level window
  // is answered by raising the HUD again while it is shown, as the overlay does.
  void watch_stacking() {
    GdkWindow* root = gdk_screen_get_root_window(gtk_widget_get_screen(hud_window_));
    gdk_window_set_events(root, static_cast<GdkEventMask>(gdk_window_get_events(root) | GDK_SUBSTRUCTURE_MASK));
    gdk_window_add_filter(nullptr, &GtkUi::on_x_event, this);
  }

  static GdkFilterReturn on_x_event(GdkXEvent* native, GdkEvent*, gpointer self) {
    const auto* event = static_cast<const XEvent*>(native);
    Window changed = 0;
    if (event->type == ConfigureNotify) changed = event->xconfigure.window;
    if (event->type == MapNotify) changed = event->xmap.window;
    if (changed != 0) static_cast<GtkUi*>(self)->keep_hud_on_top(event->xany.display, changed);
    return GDK_FILTER_CONTINUE;
  }

  void keep_hud_on_top(Display* display, Window changed) {
    if (!hud_window_ || !gtk_widget_get_visible(hud_window_)) return;
    GdkWindow* gdk_window = gtk_widget_get_window(hud_window_);
    if (!gdk_window) return;
    const Window hud = GDK_WINDOW_XID(gdk_window);
    if (changed == hud || is_overlay(display, changed)) return;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return;
    const bool on_top = count > 0 && children[count - 1] == hud;
    if (children) XFree(children);
    if (!on_top) gdk_window_raise(gdk_window);
  }

  static bool is_overlay(Display* display, Window w) {
    gdk_x11_display_error_trap_push(gdk_display_get_default());
    char* name = nullptr;
    const bool named = XFetchName(display, w, &name) != 0 && name;
    const bool overlay = named && std::strcmp(name, kOverlayWindowName) == 0;
    if (name) XFree(name);
    gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
    return overlay;
  }

  // An empty input shape: every pointer event goes to whatever lies below.
  // GTK keeps a widget's shape and applies it again whenever it rebuilds the window's.
  static void make_click_through(GtkWidget* window) {
    cairo_region_t* nothing = cairo_region_create();
    gtk_widget_input_shape_combine_region(window, nothing);
    cairo_region_destroy(nothing);
  }

  void apply_title_bar_theme() {
    GdkWindow* gdk_window = main_window_ ? gtk_widget_get_window(main_window_) : nullptr;
    if (gdk_window && GDK_IS_X11_WINDOW(gdk_window)) {
      gdk_x11_window_set_theme_variant(gdk_window, const_cast<char*>(dark_title_bar_ ? "dark" : "light"));
    }
  }

  WebKitWebContext* shared_context() {
    if (!context_) {
      const std::string folder = web_view_data_folder().string();
      WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
          "base-data-directory", folder.c_str(), "base-cache-directory", folder.c_str(), nullptr);
      context_ = webkit_web_context_new_with_website_data_manager(data);
      g_object_unref(data);
    }
    return context_;
  }

  std::shared_ptr<GtkEventQueue> queue_;
  UiHandlerState state_;
  GtkWidget* main_window_ = nullptr;
  std::chrono::milliseconds hidden_main_page_lifetime_;
  std::string main_url_;
  WebKitWebView* main_view_ = nullptr;
  guint release_timer_ = 0;
  GtkWidget* hud_window_ = nullptr;
  std::string hud_url_;
  WebKitWebView* hud_view_ = nullptr;
  std::string hud_script_;
  WebKitWebContext* context_ = nullptr;
  bool dark_title_bar_ = false;
};

// The windows are drawn by GTK and the pages by the web process without GL, yet
// GTK's X11 visual search (GLX) and the web view's display set-up (EGL) would
// each load the software GL driver here, about 25 MB with its worker threads.
// GDK_GL keeps GTK off GLX. For EGL, the vendor library list is pointed at
// nothing while this process's EGL loader reads it once, then restored so the
// web process (which needs EGL) starts with the user's own environment.
void keep_gl_out_of_the_ui_process() {
  setenv("GDK_GL", "disable", 0);
  // The web process's GL driver still starts its rasteriser threads; it never
  // draws with them.
  setenv("LP_NUM_THREADS", "0", 0);
  constexpr const char* kVendorList = "__EGL_VENDOR_LIBRARY_FILENAMES";
  const char* before = std::getenv(kVendorList);
  const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
  setenv(kVendorList, "/nonexistent", 1);
  if (void* egl = dlopen("libEGL.so.1", RTLD_NOW | RTLD_GLOBAL)) {
    using QueryString = const char* (*)(void* display, int32_t name);
    constexpr int32_t kEglExtensions = 0x3055;
    if (auto query = reinterpret_cast<QueryString>(dlsym(egl, "eglQueryString"))) query(nullptr, kEglExtensions);
  }
  if (saved) {
    setenv(kVendorList, saved->c_str(), 1);
  } else {
    unsetenv(kVendorList);
  }
}

}  // namespace

base::Result<std::unique_ptr<UiToolkit>> UiToolkit::create() {
  // Every window here is an X11 window (input shapes, theme variants).
  gdk_set_allowed_backends("x11");
  keep_gl_out_of_the_ui_process();
  if (!gtk_init_check(nullptr, nullptr)) return base::err("无法连接图形界面（DISPLAY 未设置或不可用）");
  return std::unique_ptr<UiToolkit>(std::make_unique<GtkUi>(kHiddenMainPageLifetime));
}

}  // namespace app
