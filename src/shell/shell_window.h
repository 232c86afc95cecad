#pragma once
// One native window with its web view showing the page. The view has its
// own user-content manager carrying the page-side API and the IPC handler.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/app_context.h"
#include "shell/event_emitter.h"
#include "shell/requests_quiet.h"

namespace shell {

class App;

class ShellWindow {
 public:
  ShellWindow(App& app, const WindowConfig& config);
  ~ShellWindow();
  ShellWindow(const ShellWindow&) = delete;
  ShellWindow& operator=(const ShellWindow&) = delete;

  const std::string& label() const { return label_; }
  App& app() const { return app_; }
  GtkWindow* gtk_window() const { return window_; }
  WebKitWebView* view() const { return view_; }
  bool destroyed() const { return destroyed_; }
  // When its page last asked the backend for something (at first, when the window was built).
  RequestClock::time_point last_request() const { return last_request_; }
  void note_request() { last_request_ = RequestClock::now(); }

  void show();
  void hide();
  void focus();
  void set_size(int width, int height);
  void set_position(int x, int y);
  void minimize();
  void toggle_maximize();
  bool is_maximized() const;
  bool is_focused() const;
  void start_dragging();

  // Raises "window:close_requested" when the page listens for it (the page
  // then destroys the window or keeps it); otherwise closes at once.
  void request_close();
  void destroy();

  // Main thread only.
  void emit(const std::string& event, const nlohmann::json& payload);
  void emit_text(const std::string& event, const EventText& payload);
  void add_listener(const std::string& event);
  void remove_listener(const std::string& event);

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer self);
  static void on_size_allocate(GtkWidget*, GdkRectangle*, gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  void set_focused(bool focused);

  App& app_;
  std::string label_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  std::map<std::string, int> listeners_;
  int width_ = 0;
  int height_ = 0;
  bool focused_ = false;
  bool destroyed_ = false;
  RequestClock::time_point last_request_ = RequestClock::now();
};

}  // namespace shell
