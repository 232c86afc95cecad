/*
 * Lets a WebDriver session obtain the app's windows as its browsing contexts. Enabling it hooks
 * the web context; each session that starts then describes the app and asks on_create_web_view for
 * views, which come from the App's own window map.
 */
#include "shell/automation.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "shell/app.h"
#include "shell/shell_window.h"

namespace shell {
namespace {

// Shared by all sessions of the web context, so the hand-out of the main window and the numbering
// carry on from one session to the next.
struct AutomationState {
  App* app;
  bool main_handed_out = false;
  int next_window = 1;
};

// The driver's first browsing context is the main window; every further
// one is a new window of the app.
WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  auto* state = static_cast<AutomationState*>(data);
  App& app = *state->app;
  if (!state->main_handed_out) {
    // Set even when the main window is gone; the request then falls through to a new window.
    state->main_handed_out = true;
    if (ShellWindow* main = app.window(app.context().main_window.label)) return main->view();
  }
  // The new window copies the main window's page, size and flags; only the label differs.
  WindowConfig config = app.context().main_window;
  do {
    // Labels already in use are skipped, since create_window() returns null for a duplicate: if
    // "window-1" exists, the next try is "window-2".
    config.label = "window-" + std::to_string(state->next_window++);
  } while (app.window(config.label));
  ShellWindow* w = app.create_window(config);
  return w ? w->view() : nullptr;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* state = static_cast<AutomationState*>(data);
  const Version& v = state->app->context().version;
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, state->app->context().product_name.c_str());
  webkit_application_info_set_version(info, v.major, v.minor, v.patch);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), state);
}

}  // namespace

bool automation_requested() {
  const char* flag = std::getenv("TOLMO_AUTOMATION");
  // Only the exact value "1" counts; "true" or an empty value leaves automation off.
  return flag && std::strcmp(flag, "1") == 0;
}

void enable_automation(WebKitWebContext* web, App& app) {
  webkit_web_context_set_automation_allowed(web, TRUE);
  // Lives as long as the process: the context outlives every session.
  auto* state = new AutomationState{&app};
  // The signal connection owns the state and deletes it when the handler is disconnected.
  g_signal_connect_data(web, "automation-started", G_CALLBACK(on_automation_started), state,
                        [](gpointer s, GClosure*) { delete static_cast<AutomationState*>(s); },
                        GConnectFlags(0));
}

}  // namespace shell
