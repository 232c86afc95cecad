/*
 * Starts a shell on a new pseudo-terminal and connects it to the two threads that serve the tab.
 * The reader thread gets the sending end of a bounded output channel and the tab thread its
 * receiving end, while spare chunks travel the other way. Messages for the tab come through the
 * sender held in its registry entry. The steps run in order and each failure returns at once.
 */
#include "tab/local_spawn.h"

#include "tab/detached_thread.h"
#include "tab/local_shell.h"
#include "tab/pty_threads.h"
#include "tab/tab_thread.h"

namespace tab {

namespace {

pty::Command shell_command(const LocalTabRequest& request, bool login_shell) {
  const Environment backend = Environment::of_process();
  pty::Command command;
  command.program = choose_shell(request.shell, backend);
  command.args = login_args(command.program, login_shell);
  command.cwd = working_directory(request.cwd, backend);
  // The child's environment starts as a copy, so the policy can change it while still consulting
  // the unchanged original.
  Environment child = backend;
  apply_environment_policy(child, backend);
  command.env = child.entries();
  return command;
}

}  // namespace

lib::Result<std::uint64_t> spawn_local_tab(const std::shared_ptr<TabRegistry>& registry, const TabServices& services,
                                           const LocalTabRequest& request,
                                           const std::shared_ptr<config::SharedConfig>& config) {
  // Checked first, so that an engine failure is reported before a terminal or process exists.
  if (auto engine = check_engine(services); !engine) return engine.error();
  const std::uint64_t id = registry->issue_tab_id();
  auto pair = pty::open_pty({request.rows, request.cols, 0, 0});
  if (!pair) return pair.error();
  const pty::Command command = shell_command(request, config->login_shell());
  auto child = pty::spawn_command(command, pair.value().slave);
  if (!child) return child.error();
  // The child has its own hold on the slave side by now. If this process kept one too, reads on
  // the master would not end when the shell exits.
  pair.value().slave.reset();
  // Read now because the child is moved into the backend further down.
  const pid_t pid = child.value().pid();
  auto reader = pair.value().master.clone_reader();
  if (!reader) return reader.error();
  auto writer = pair.value().master.take_writer();
  if (!writer) return writer.error();

  auto [messages_tx, messages_rx] = unbounded<TabMsg>();
  auto [output_tx, output_rx] = bounded<TerminalOutput>(OUTPUT_CHANNEL_CAPACITY);
  auto [spares_tx, spares_rx] = bounded<Bytes>(SPARE_CHUNKS);
  // The reader sits behind a shared_ptr because captures are const inside the body, and this still
  // lets it be moved out. The body can therefore run only once.
  auto reader_body = [output = std::move(output_tx), spares = std::move(spares_rx),
                      reader = std::make_shared<pty::PtyReader>(std::move(reader).value())] {
    pty_reader_thread(output, spares, std::move(*reader));
  };
  if (auto started = start_detached_thread(tab_thread_name(id, "reader"), std::move(reader_body),
                                           "spawn reader thread");
      !started) {
    return started.error();
  }

  auto cwd_slot = std::make_shared<CwdSlot>();
  TabHandle handle;
  handle.id = id;
  handle.kind = TabKind::Terminal;
  handle.sender = messages_tx;
  handle.child_pid = static_cast<std::uint32_t>(pid);
  handle.cwd_slot = cwd_slot;
  handle.window_label = request.window_label;
  // Registered before the tab thread starts, so the entry is there when the thread runs; a failed
  // start must take it out again.
  registry->insert(id, std::move(handle));
  // Gives up the local sender, so this function does not hold the channel open beside the handle's
  // copy.
  messages_tx.reset();

  TabStart start(LocalBackend{std::move(writer).value(), std::move(pair.value().master), std::move(child).value()});
  start.registry = registry;
  start.id = id;
  start.services = services;
  start.messages = std::move(messages_rx);
  start.output = std::move(output_rx);
  start.spare_chunks = std::move(spares_tx);
  start.cols = request.cols;
  start.rows = request.rows;
  start.scrollback_lines = request.scrollback_lines;
  start.config = config;
  start.cwd_slot = std::move(cwd_slot);
  if (auto started = spawn_tab_thread(std::move(start)); !started) {
    registry->remove_after_failed_start(id);
    return started.error();
  }
  return id;
}

}  // namespace tab
