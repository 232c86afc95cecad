#pragma once
// The running shell: one GtkApplication (which also keeps the program to a
// single instance on the session bus), its windows by label, the invoke
// router and the event emitter. GTK is touched on the main thread only; the
// emit functions may be called from any thread.
#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/app_context.h"
#include "shell/interface_font_sheet.h"
#include "shell/invoke_router.h"

namespace shell {

class ShellWindow;

enum class WindowEventKind { Focused, Unfocused, Resized, Destroyed };

class App {
 public:
  using SecondStartHandler = std::function<void()>;
  using WindowEventHandler = std::function<void(const std::string& label, WindowEventKind)>;
  using SetupHook = std::function<void()>;
  using UpdateAbandonedHandler = std::function<void()>;
  using MenuHandler = std::function<void(const std::string& item_id)>;
  using ExitRequestedHandler = std::function<void()>;

  explicit App(AppContext context);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  const AppContext& context() const { return context_; }
  InvokeRouter& router() { return router_; }
  bool automation() const { return automation_; }

  // Runs the event loop until the last window is gone; the exit status.
  int run(const char* argv0);
  void quit();
  // Quits the loop; the caller of run() then starts the program again.
  void request_restart();
  bool restart_requested() const { return restart_requested_; }

  ShellWindow* create_window(const WindowConfig& config);
  ShellWindow* window(std::string_view label) const;
  std::vector<ShellWindow*> windows() const;

  // Thread-safe: delivered on the main thread to the page's listeners.
  void emit_to(std::string label, std::string event, nlohmann::json payload);
  void emit_all(std::string event, nlohmann::json payload);
  // The same with the payload already written out as JSON text.
  void emit_text_to(std::string label, std::string event, std::string payload_text);
  void emit_text_all(std::string event, std::string payload_text);

  void set_second_start_handler(SecondStartHandler handler) { second_start_ = std::move(handler); }
  void set_window_event_handler(WindowEventHandler handler) { window_events_ = std::move(handler); }
  // Runs once, right after the main window was created on the first start.
  void set_setup_hook(SetupHook hook) { setup_ = std::move(hook); }
  // Told on the main thread when the loop is asked to end, before it does.
  void set_exit_requested_handler(ExitRequestedHandler handler) { exit_requested_ = std::move(handler); }
  // The menu items, as application actions named after their ids; set
  // before run().
  void set_menu(std::vector<std::string> item_ids, MenuHandler handler) {
    menu_items_ = std::move(item_ids);
    menu_ = std::move(handler);
  }
  // Told when a download or install step failed, from the updater's thread.
  void set_update_abandoned_handler(UpdateAbandonedHandler handler) { update_abandoned_ = std::move(handler); }
  void update_abandoned() const {
    if (update_abandoned_) update_abandoned_();
  }

  // Called by ShellWindow.
  void window_event(const std::string& label, WindowEventKind kind);
  void add_font_sheet(WebKitUserContentManager* content) const {
    if (font_sheet_) font_sheet_->add_to(content);
  }

 private:
  static void on_startup(GApplication* app, gpointer self);
  static void on_activate(GApplication* app, gpointer self);
  static void on_menu_action(GSimpleAction* action, GVariant* parameter, gpointer self);
  void add_menu_actions();
  void on_second_start();
  void forget_window(const std::string& label);

  AppContext context_;
  InvokeRouter router_;
  GtkApplication* gtk_app_ = nullptr;
  std::map<std::string, std::unique_ptr<ShellWindow>, std::less<>> windows_;
  SecondStartHandler second_start_;
  WindowEventHandler window_events_;
  SetupHook setup_;
  UpdateAbandonedHandler update_abandoned_;
  std::vector<std::string> menu_items_;
  ExitRequestedHandler exit_requested_;
  MenuHandler menu_;
  bool automation_ = false;
  bool started_ = false;
  std::optional<InterfaceFontSheet> font_sheet_;  // from the primary instance's start
  bool restart_requested_ = false;
};

}  // namespace shell
