/*
 * Checks the engine, registers the tab's handle, then hands the channels and settings to a new tab
 * thread. The registry entry and the thread share the message channel and the cwd slot, one
 * holding the sender and the other the receiver.
 */
#include "tab/ssh_tab.h"

#include "tab/tab_thread.h"

namespace tab {

lib::Result<void> spawn_ssh_tab(const std::shared_ptr<TabRegistry>& registry, const TabServices& services,
                                const SshTabRequest& request, const std::shared_ptr<config::SharedConfig>& config,
                                Receiver<TerminalOutput> output, Sender<ShellInput> input) {
  // Runs before anything is registered, so a failure here leaves nothing to undo.
  if (auto engine = check_engine(services); !engine) return engine.error();
  auto [messages_tx, messages_rx] = unbounded<TabMsg>();
  auto cwd_slot = std::make_shared<CwdSlot>();
  TabHandle handle;
  handle.id = request.id;
  handle.kind = TabKind::Ssh;
  handle.sender = messages_tx;
  handle.host_id = request.host_id;
  handle.host_label = request.host_label;
  handle.disable_sftp = request.disable_sftp;
  handle.disable_ssh = request.disable_ssh;
  handle.cwd_slot = cwd_slot;
  handle.window_label = request.window_label;
  registry->insert(request.id, std::move(handle));
  // Leaves the registry's handle as the holder of the sender; a copy kept here would hold the
  // channel open until return.
  messages_tx.reset();

  TabStart start(SshBackend{input});
  start.registry = registry;
  start.id = request.id;
  start.services = services;
  start.messages = std::move(messages_rx);
  start.output = std::move(output);
  start.cols = request.cols;
  start.rows = request.rows;
  start.scrollback_lines = request.scrollback_lines;
  start.config = config;
  start.cwd_slot = std::move(cwd_slot);
  input.reset();
  if (auto started = spawn_tab_thread(std::move(start)); !started) {
    // The entry went in before the thread started, so a failed start must take it out again.
    registry->remove_after_failed_start(request.id);
    return started.error();
  }
  return {};
}

}  // namespace tab
