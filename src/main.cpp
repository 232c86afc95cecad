// Tolmo: builds the application context, installs the shell's plugins and
// runs the event loop on the main thread.
#include <cstdio>

#include "shell/app.h"
#include "shell/automation_dispatcher.h"
#include "shell/generate_context.h"
#include "shell/plugins/plugins.h"
#include "shell/restart.h"

int main(int argc, char** argv) {
  (void)argc;
  std::string error;
  // On failure the context is empty and `error` holds the reason.
  auto context = lib::generate_context_on_startup_thread(shell::embedded_assets(), error);
  if (!context) {
    std::fprintf(stderr, "build application context: %s\n", error.c_str());
    return 1;
  }
  shell::App app(std::move(*context));
  // The plugins below are added before run starts the event loop, and several of them are built
  // with a reference to `app`, so it has to exist first.
  auto& router = app.router();
  router.add_plugin(shell::make_sql_plugin());
  router.add_plugin(shell::make_process_plugin(app));
  router.add_plugin(shell::make_dialog_plugin(app));
  router.add_plugin(shell::make_clipboard_plugin());
  router.add_plugin(shell::make_updater_plugin(app));
  router.add_plugin(shell::make_app_plugin(app));
  router.add_plugin(shell::make_event_plugin(app));
  router.add_plugin(shell::make_window_plugin(app));
  if (app.automation()) router.set_dispatcher(shell::make_automation_dispatcher(nullptr));

  const int status = app.run(argv[0]);
  // Tested before the exit status, so a requested restart goes ahead whatever the loop returned.
  if (app.restart_requested()) {
    shell::restart_process(argv);
    // Reached only if restart_process returns, which means that this process was not replaced.
    return 1;
  }
  if (status != 0) std::fprintf(stderr, "run the event loop: exit status %d\n", status);
  return status;
}
