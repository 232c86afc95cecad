#include "app/run.h"

#include <chrono>
#include <cstdio>

#include "app/backend_dispatcher.h"
#include "app/shared_state.h"
#include "commands/dispatcher.h"
#include "commands/window_commands.h"
#include "lib/app_config_dir.h"
#include "lib/data_dir.h"
#include "lib/diagnostic_log.h"
#include "lib/exiting.h"
#include "lib/fatal.h"
#include "lib/stale_temporaries.h"
#include "lib/startup_timeline.h"
#include "osc_notify/osc_scanner.h"
#include "shell/accessibility_bus.h"
#include "shell/after_page_drawn.h"
#include "shell/app.h"
#include "shell/automation_dispatcher.h"
#include "shell/generate_context.h"
#include "shell/plugins/plugins.h"
#include "shell/realtime_threads.h"
#include "shell/requests_quiet.h"
#include "shell/restart.h"
#include "shell/shell_window_system.h"
#include "shell/start_failure_dialog.h"
#include "shell/tab_event_emitter.h"
#include "ssh/connection_pool.h"
#include "ssh/sftp/sftp_consumer_map.h"
#include "tab/binding_tab_engine.h"
#include "window_pool/menu_events.h"
#include "window_pool/prespawn.h"
#include "window_pool/window_events.h"
#include "window_pool/window_operations.h"
#include "window_pool/window_pool.h"

namespace app {
namespace {

// What every tab is given of the application.
std::shared_ptr<const tab::TabServices> tab_services(const std::shared_ptr<shell::TabEventEmitter>& emitter) {
  auto services = std::make_shared<tab::TabServices>();
  services->emitter = emitter;
  services->engine_factory = tab::binding_tab_engine_factory();
  services->exiting = lib::EXITING;
  services->host_name = osc_notify::local_host_name();
  return services;
}

// The first reserve window waits for the first frame a page acknowledges and
// for the main window's page to draw it; only a start that never shows a frame
// (no page, no first tab) has it built after this long instead.
constexpr guint kFirstReserveDeadlineSeconds = 30;
// The page draws its first frame at the animation frame after acknowledging
// it; a page that draws nothing (hidden, stalled) holds the reserve back no longer than this.
constexpr guint kFirstDrawWaitMs = 3000;
// After its first picture the main window's page is still starting while it asks the backend for
// one thing after another (a long address book's pages, the first sync); the reserve waits for it
// to stop asking, or this long at most.
constexpr shell::QuietWait kMainPageStarted{std::chrono::milliseconds(300), std::chrono::seconds(10)};

// Deferred to the main loop so the caller never waits and never re-enters
// the window logic it is running.
template <void (*Step)(const window_pool::WindowContext&)>
void post_to_main(const window_pool::WindowContext* context) {
  g_idle_add(
      [](gpointer data) -> gboolean {
        Step(*static_cast<const window_pool::WindowContext*>(data));
        return G_SOURCE_REMOVE;
      },
      const_cast<window_pool::WindowContext*>(context));
}

void install_plugins(shell::App& app, std::vector<db::SqlMigration> migrations) {
  auto& router = app.router();
  router.add_plugin(shell::make_sql_plugin(std::move(migrations)));
  router.add_plugin(shell::make_process_plugin(app));
  router.add_plugin(shell::make_dialog_plugin(app));
  router.add_plugin(shell::make_clipboard_plugin());
  router.add_plugin(shell::make_updater_plugin(app));
  router.add_plugin(shell::make_app_plugin(app));
  router.add_plugin(shell::make_event_plugin(app));
  router.add_plugin(shell::make_window_plugin(app));
}

std::optional<window_pool::WindowEvent> window_event_of(shell::WindowEventKind kind) {
  switch (kind) {
    case shell::WindowEventKind::Focused:
      return window_pool::WindowEvent::Focused;
    case shell::WindowEventKind::Unfocused:
      return window_pool::WindowEvent::Unfocused;
    case shell::WindowEventKind::Destroyed:
      return window_pool::WindowEvent::Destroyed;
    case shell::WindowEventKind::Resized:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

int run(char** argv) {
  lib::startup_mark("main");
  // Before any thread is made: each inherits this thread's capabilities.
  if (auto kept = shell::keep_threads_off_realtime(); !kept) {
    lib::log_line("[shell] " + lib::to_string(kept.error()) + "; WebKit's threads may run real-time");
  }
  shell::ask_accessibility_bus_early();
  SharedState state = prepare_shared_state(shell::show_start_failure);
  std::string error;
  auto context = shell::generate_context_on_startup_thread(shell::embedded_assets(), error);
  if (!context) lib::fatal("build the application context", error);
  lib::startup_mark("application context built");
  shell::App app(std::move(*context));
  install_plugins(app, std::move(state.migrations));

  shell::ShellWindowSystem windows(app);
  const auto tab_emitter = std::make_shared<shell::TabEventEmitter>(app);
  const auto tabs = tab_services(tab_emitter);
  auto services = std::make_shared<commands::WindowServices>();
  auto prespawn = [registry = state.registry, tabs, config = state.config](const std::string& label) {
    window_pool::prespawn(registry, *tabs, config, label);
  };
  services->context =
      window_pool::WindowContext{state.registry, state.counter, &windows, lib::EXITING, &lib::FOCUS_ORDER, prespawn,
                                 [&services] { post_to_main<window_pool::spawn_reserve>(&services->context); }};
  // Built once the first window has drawn and its page has finished starting, at low priority: its
  // web process and page never compete with the page the user waits for.
  services->context.first_reserve = std::make_shared<window_pool::FirstReserve>([&windows, &services] {
    // Released from whichever thread saw the frame acknowledged; the wait starts on the main loop.
    shell::run_when_idle([&windows, &services] {
      windows.after_page_drawn("main", kFirstDrawWaitMs, [&windows, &services] {
        windows.after_page_quiet("main", kMainPageStarted, [&services] {
          lib::startup_mark("first reserve building");
          window_pool::spawn_reserve(services->context);
        });
      });
    });
  });
  g_timeout_add_seconds(
      kFirstReserveDeadlineSeconds,
      [](gpointer reserve) -> gboolean {
        static_cast<window_pool::FirstReserve*>(reserve)->release();
        return G_SOURCE_REMOVE;
      },
      services->context.first_reserve.get());
  services->queries = &windows;
  services->emit_to = [&windows](const std::string& label, const std::string& event, const nlohmann::json& payload) {
    return windows.emit(label, event, payload);
  };

  commands::AppState app_state;
  app_state.registry = state.registry;
  app_state.tabs = tabs;
  app_state.config = state.config;
  app_state.url = state.db_url;
  app_state.prompts = state.prompts;
  auto connection_pool =
      std::make_shared<ssh::ConnectionPool>(ssh::ConnectionServices{tab_emitter, state.prompts, ssh::steady_clock()});
  app_state.pool = connection_pool;
  app_state.sftp_pool = connection_pool;
  app_state.consumers = ssh::new_sftp_consumer_map();
  services->context.release_window = [connection_pool, consumers = app_state.consumers](const std::string& label) {
    connection_pool->release_window(*consumers, label);
  };
  app_state.windows = services;
  app_state.secrets = state.secrets;
  auto dispatcher = std::make_shared<commands::Dispatcher>(app_state, state.runtime->executor());
  auto backend = make_backend_dispatcher(dispatcher);
  app.router().set_dispatcher(app.automation() ? shell::make_automation_dispatcher(std::move(backend))
                                               : std::move(backend));

  const window_pool::WindowContext& window_context = services->context;
  app.set_second_start_handler([&] { window_pool::activate_blank_window(window_context, std::nullopt); });
  app.set_window_event_handler([&](const std::string& label, shell::WindowEventKind kind) {
    if (auto event = window_event_of(kind)) window_pool::on_window_event(window_context, label, *event);
  });
  // From the exit request on, nothing new is prepared: no reserve window,
  // no replacement window, no frames.
  app.set_exit_requested_handler([] { lib::EXITING->store(true); });
  app.set_menu({window_pool::MENU_ITEMS.begin(), window_pool::MENU_ITEMS.end()},
               [&](const std::string& id) { window_pool::on_menu_event(window_context, id); });
  app.set_update_abandoned_handler([&] { post_to_main<window_pool::abandon_update>(&window_context); });
  app.set_setup_hook([&] {
    lib::remove_unused_app_config_dir(lib::app_config_dir());
    // Only now is this the one running instance, so a temporary of a
    // process that is gone cannot be one another start is still writing.
    if (auto dir = lib::data_dir()) lib::sweep_stale_temporaries(dir.value());
    window_pool::setup(window_context);
    lib::startup_mark("setup done");
  });

  const int status = app.run(argv[0]);
  lib::EXITING->store(true);
  tab_emitter->detach();
  if (app.restart_requested()) {
    shell::restart_process(argv);
    return 1;
  }
  if (status != 0) std::fprintf(stderr, "run the event loop: exit status %d\n", status);
  return status;
}

}  // namespace app
