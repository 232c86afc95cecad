/*
 * Runs the application's life around the GTK signals: startup prepares the web context and menu
 * actions, the first activation builds the main window, and later activations count as second
 * starts. Windows are owned by a map keyed by label. Events from other threads become
 * heap-allocated tasks that the main loop delivers to the matching windows. A destroyed window
 * stays in the map until a later loop turn erases it.
 */
#include "shell/app.h"

#include <webkit2/webkit2.h>

#include <cstdio>

#include "lib/startup_timeline.h"

#include "shell/asset_scheme.h"
#include "shell/automation.h"
#include "shell/event_emitter.h"
#include "shell/shell_window.h"

namespace shell {
namespace {

// One event on its way to the main thread. `label` is ignored when `to_all` is set.
struct EmitTask {
  App* app;
  bool to_all;
  std::string label;
  std::string event;
  EventText payload;
};

// Main thread only.
void mark_first_frame(const std::string& event) {
  static bool marked = false;
  if (marked || event != "terminal:render") return;
  marked = true;
  lib::startup_mark("first frame sent to the page");
}

gboolean run_emit(gpointer data) {
  auto* task = static_cast<EmitTask*>(data);
  // windows() returns a separate list without destroyed windows, so a change to the map during
  // delivery does not disturb this loop.
  for (ShellWindow* w : task->app->windows()) {
    if (task->to_all || w->label() == task->label) w->emit_text(task->event, task->payload);
  }
  mark_first_frame(task->event);
  return G_SOURCE_REMOVE;
}

void free_emit(gpointer data) { delete static_cast<EmitTask*>(data); }

void post_emit(EmitTask* task) {
  // While the main loop runs, a call from another thread is queued, but a call on the main thread
  // delivers before it returns. free_emit releases the task in both cases.
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_emit, task, free_emit);
}

}  // namespace

// router_ is built from context_.allow_list, so context_ has to stay declared before it.
App::App(AppContext context)
    : context_(std::move(context)), router_(context_.allow_list), automation_(automation_requested()) {
  gtk_app_ = gtk_application_new(context_.identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  g_signal_connect(gtk_app_, "startup", G_CALLBACK(on_startup), this);
  g_signal_connect(gtk_app_, "activate", G_CALLBACK(on_activate), this);
}

App::~App() {
  // Windows hold a reference to this App, so they go first, while the handlers, the font sheet and
  // gtk_app_ still exist. Left to member destruction, the members declared after windows_ would be
  // gone before them.
  windows_.clear();
  g_object_unref(gtk_app_);
}

int App::run(const char* argv0) {
  // The command line carries no options; a second start's arguments are ignored.
  char* argv[] = {const_cast<char*>(argv0), nullptr};
  return g_application_run(G_APPLICATION(gtk_app_), 1, argv);
}

void App::quit() {
  if (exit_requested_) exit_requested_();
  g_application_quit(G_APPLICATION(gtk_app_));
}

void App::request_restart() {
  // Set before quit() so that the exit handler can already tell a restart from a plain exit.
  restart_requested_ = true;
  quit();
}

void App::on_startup(GApplication*, gpointer self) {
  auto* app = static_cast<App*>(self);
  lib::startup_mark("GTK started");
  // add_font_sheet() does nothing while this is empty, so it is filled before activation creates
  // the first window.
  app->font_sheet_.emplace(app->context_.assets);
  WebKitWebContext* web = webkit_web_context_get_default();
  register_asset_scheme(web, app->context_);
  if (app->automation_) enable_automation(web, *app);
  app->add_menu_actions();
  lib::startup_mark("web context ready");
}

void App::add_menu_actions() {
  for (const std::string& id : menu_items_) {
    GSimpleAction* action = g_simple_action_new(id.c_str(), nullptr);
    g_signal_connect(action, "activate", G_CALLBACK(on_menu_action), this);
    g_action_map_add_action(G_ACTION_MAP(gtk_app_), G_ACTION(action));
    // The action map holds its own reference, so the one from g_simple_action_new is dropped.
    g_object_unref(action);
  }
}

void App::on_menu_action(GSimpleAction* action, GVariant*, gpointer self) {
  auto* app = static_cast<App*>(self);
  if (app->menu_) app->menu_(g_action_get_name(G_ACTION(action)));
}

void App::on_activate(GApplication*, gpointer self) {
  auto* app = static_cast<App*>(self);
  // GApplication activates the running instance again when the program is started a second time;
  // only the first activation builds the window and runs the setup hook.
  if (app->started_) {
    app->on_second_start();
    return;
  }
  app->started_ = true;
  app->create_window(app->context_.main_window);
  lib::startup_mark("main window built");
  if (app->setup_) app->setup_();
}

void App::on_second_start() {
  std::fprintf(stderr, "[shell] second start handed over to the running instance\n");
  // An installed handler replaces the default of raising the main window, or creating it anew if
  // it is gone.
  if (second_start_) {
    second_start_();
    return;
  }
  if (ShellWindow* main = window(context_.main_window.label)) {
    main->show();
    main->focus();
  } else {
    create_window(context_.main_window);
  }
}

ShellWindow* App::create_window(const WindowConfig& config) {
  // A label in use yields null rather than a second window. A destroyed window still blocks its
  // label until forget_window's callback has run.
  if (windows_.contains(config.label)) return nullptr;
  auto created = std::make_unique<ShellWindow>(*this, config);
  ShellWindow* w = created.get();
  // Entered in the map before it is shown, so code reached from show() or focus() can already find
  // it by label.
  windows_.emplace(config.label, std::move(created));
  gtk_application_add_window(gtk_app_, w->gtk_window());
  if (config.visible) w->show();
  if (config.visible && config.focused) w->focus();
  return w;
}

// Can still return a window that is destroyed but not yet erased; windows() leaves those out.
ShellWindow* App::window(std::string_view label) const {
  const auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

std::vector<ShellWindow*> App::windows() const {
  std::vector<ShellWindow*> out;
  for (const auto& [label, w] : windows_) {
    if (!w->destroyed()) out.push_back(w.get());
  }
  return out;
}

void App::emit_to(std::string label, std::string event, nlohmann::json payload) {
  // The JSON is written out once, on the calling thread, however many windows receive it.
  emit_text_to(std::move(label), std::move(event), to_json_text(payload));
}

void App::emit_all(std::string event, nlohmann::json payload) {
  emit_text_all(std::move(event), to_json_text(payload));
}

void App::emit_text_to(std::string label, std::string event, std::string payload_text) {
  post_emit(new EmitTask{this, false, std::move(label), std::move(event), event_text(std::move(payload_text))});
}

void App::emit_text_all(std::string event, std::string payload_text) {
  post_emit(new EmitTask{this, true, {}, std::move(event), event_text(std::move(payload_text))});
}

void App::window_event(const std::string& label, WindowEventKind kind) {
  // The handler hears of a destruction before the window's removal is queued, so the map still has
  // the entry during the call.
  if (window_events_) window_events_(label, kind);
  if (kind == WindowEventKind::Destroyed) forget_window(label);
}

void App::forget_window(const std::string& label) {
  // The window object is still on the stack of its own destroy signal.
  struct Forget {
    App* app;
    std::string label;
  };
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* f = static_cast<Forget*>(data);
        const auto it = f->app->windows_.find(f->label);
        // The label is looked up again because the map may have changed since. The destroyed()
        // test keeps a newer window that has taken the same label.
        if (it != f->app->windows_.end() && it->second->destroyed()) f->app->windows_.erase(it);
        return G_SOURCE_REMOVE;
      },
      new Forget{this, label}, [](gpointer data) { delete static_cast<Forget*>(data); });
}

}  // namespace shell
