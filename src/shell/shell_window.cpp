/*
 * Joins a GTK top-level window to one WebKit view and turns their signals into page events and
 * notices to the application. The constructor sets up the script and the IPC bridge, connects the
 * signals and only then loads the page, so the first load meets them all. Listener counts decide
 * whether a close is put to the page or carried out. GTK may destroy the widgets before this
 * object goes; the destroy handler then sets a flag and clears the view pointer, and the emit
 * methods and the destructor check these.
 */
#include "shell/shell_window.h"

#include <cstdio>

#include "lib/startup_timeline.h"
#include "shell/app.h"
#include "shell/asset_scheme.h"
#include "shell/event_emitter.h"
#include "shell/ipc_bridge.h"
#include "shell/navigation_policy.h"
#include "shell/page_api_script.h"

namespace shell {
namespace {

constexpr const char* kCloseRequested = "window:close_requested";

// The caller owns the returned manager. The script runs at document start, so the page's own
// scripts find the API ready, and in the top frame only, so embedded frames do not get it.
WebKitUserContentManager* make_content_manager(const std::string& label, const App& app) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const std::string source = page_api_script(label);
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  // The manager holds its own reference to the script.
  webkit_user_script_unref(script);
  app.add_font_sheet(content);
  return content;
}

void configure_settings(WebKitWebView* view, bool automation) {
  WebKitSettings* settings = webkit_web_view_get_settings(view);
#ifdef NDEBUG
  webkit_settings_set_enable_developer_extras(settings, FALSE);
#else
  webkit_settings_set_enable_developer_extras(settings, TRUE);
#endif
  webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // Tests read the page's console on standard error.
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, automation);
}

}  // namespace

ShellWindow::ShellWindow(App& app, const WindowConfig& config) : app_(app), label_(config.label) {
  content_ = make_content_manager(label_, app);
  install_ipc_bridge(content_, *this);
  // Both properties can be set only at construction, so the manager has to exist before the view.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content_,
                                       "is-controlled-by-automation", app.automation() ? TRUE : FALSE,
                                       nullptr));
  configure_settings(view_, app.automation());
  install_navigation_policy(view_);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, config.title.c_str());
  gtk_window_set_default_size(window_, config.width, config.height);
  gtk_window_set_resizable(window_, config.resizable);
  gtk_window_set_decorated(window_, config.decorations);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus_in), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(on_focus_out), this);
  g_signal_connect(window_, "size-allocate", G_CALLBACK(on_size_allocate), this);

  webkit_web_view_load_uri(view_, page_uri(config.page).c_str());
}

ShellWindow::~ShellWindow() {
  uninstall_ipc_bridge(content_, *this);
  g_object_unref(content_);
  if (!destroyed_) {
    // Disconnected first, so that destroying the widget does not call back into an object being
    // torn down. For the same reason the application gets no Destroyed notice from here.
    g_signal_handlers_disconnect_by_data(window_, this);
    if (view_) g_signal_handlers_disconnect_by_data(view_, this);
    gtk_widget_destroy(GTK_WIDGET(window_));
  }
}

// The view inside needs showing too, not just the window.
void ShellWindow::show() { gtk_widget_show_all(GTK_WIDGET(window_)); }

void ShellWindow::hide() { gtk_widget_hide(GTK_WIDGET(window_)); }

void ShellWindow::focus() { gtk_window_present(window_); }

void ShellWindow::set_size(int width, int height) { gtk_window_resize(window_, width, height); }

void ShellWindow::set_position(int x, int y) { gtk_window_move(window_, x, y); }

void ShellWindow::minimize() { gtk_window_iconify(window_); }

void ShellWindow::toggle_maximize() {
  if (is_maximized()) {
    gtk_window_unmaximize(window_);
  } else {
    gtk_window_maximize(window_);
  }
}

bool ShellWindow::is_maximized() const { return gtk_window_is_maximized(window_); }

bool ShellWindow::is_focused() const { return gtk_window_is_active(window_); }

// The call comes from the page and brings no button event, so the pointer's present position on
// the screen stands in for the event's coordinates.
void ShellWindow::start_dragging() {
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(window_)));
  int x = 0, y = 0;
  gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
  gtk_window_begin_move_drag(window_, GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
}

// With a listener the window stays open until something calls destroy(); without one nobody would
// act on the event, so it closes at once.
void ShellWindow::request_close() {
  if (listeners_[kCloseRequested] > 0) {
    emit(kCloseRequested, nullptr);
  } else {
    destroy();
  }
}

void ShellWindow::destroy() {
  // Does not raise delete-event, so a listening page is not asked again. The flag makes a second
  // call harmless.
  if (!destroyed_) gtk_widget_destroy(GTK_WIDGET(window_));
}

void ShellWindow::emit(const std::string& event, const nlohmann::json& payload) {
  if (view_) emit_event(view_, event, payload);
}

void ShellWindow::emit_text(const std::string& event, const EventText& payload) {
  if (view_) emit_event_text(view_, event, payload);
}

void ShellWindow::add_listener(const std::string& event) { ++listeners_[event]; }

void ShellWindow::remove_listener(const std::string& event) {
  auto it = listeners_.find(event);
  // Two adds need two removes. A name not present is ignored, and a zero entry left behind by a
  // lookup drops to -1 and is erased as well.
  if (it != listeners_.end() && --it->second <= 0) listeners_.erase(it);
}

// The window manager's close. TRUE stops GTK from destroying the window and leaves the decision to
// the page; FALSE lets GTK go on, which ends in on_destroy.
gboolean ShellWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* w = static_cast<ShellWindow*>(self);
  if (w->listeners_[kCloseRequested] <= 0) return FALSE;
  w->emit(kCloseRequested, nullptr);
  return TRUE;
}

// Reached from destroy() and from GTK's own close alike. The flag and the pointer are set before
// the application is told, so code it runs in answer already sees the window as gone, and emit()
// does nothing.
void ShellWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* w = static_cast<ShellWindow*>(self);
  w->destroyed_ = true;
  w->view_ = nullptr;
  w->app_.window_event(w->label_, WindowEventKind::Destroyed);
}

gboolean ShellWindow::on_focus_in(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<ShellWindow*>(self)->set_focused(true);
  // FALSE lets GTK's own focus handling run as well.
  return FALSE;
}

gboolean ShellWindow::on_focus_out(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<ShellWindow*>(self)->set_focused(false);
  return FALSE;
}

// Repeated signals stop here, so the page and the application hear of changes only. The new state
// is stored before either is told.
void ShellWindow::set_focused(bool focused) {
  if (focused == focused_) return;
  focused_ = focused;
  emit("window:focus", {{"focused", focused}});
  app_.window_event(label_, focused ? WindowEventKind::Focused : WindowEventKind::Unfocused);
}

void ShellWindow::on_size_allocate(GtkWidget* widget, GdkRectangle*, gpointer self) {
  auto* w = static_cast<ShellWindow*>(self);
  const int scale = gtk_widget_get_scale_factor(widget);
  int width = 0, height = 0;
  gtk_window_get_size(w->window_, &width, &height);
  // Sizes are kept and sent in device pixels: 800 by 600 at scale 2 becomes 1600 by 1200.
  // Allocations that change neither are dropped, while a new scale alone counts as a resize.
  if (width * scale == w->width_ && height * scale == w->height_) return;
  w->width_ = width * scale;
  w->height_ = height * scale;
  w->emit("window:resized", {{"width", w->width_}, {"height", w->height_}});
  w->app_.window_event(w->label_, WindowEventKind::Resized);
}

void ShellWindow::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                            gpointer self) {
  auto* w = static_cast<ShellWindow*>(self);
  std::fprintf(stderr, "[window %s] page process ended (%s)\n", w->label_.c_str(),
               reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : "terminated");
  // The ended page can no longer answer a close request. With its counts gone, the next close
  // destroys the window instead of waiting for it.
  w->listeners_.clear();
}

void ShellWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto* w = static_cast<ShellWindow*>(self);
  // A new document registers its listeners afresh.
  if (event == WEBKIT_LOAD_COMMITTED) {
    // At commit the new document replaces the old one. Counts kept from the old page would send
    // close requests to a page that may not listen.
    w->listeners_.clear();
    lib::startup_mark("page " + w->label_ + " committed");
  }
  if (event == WEBKIT_LOAD_FINISHED) lib::startup_mark("page " + w->label_ + " loaded");
}

}  // namespace shell
