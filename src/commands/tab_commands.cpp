/*
 * Binds the page's terminal commands to the tab layer. Spawning a local tab and connecting to an
 * SSH host build a request from the arguments and the shared config, start the tab and answer with
 * its id. Handlers for an existing tab pass that id and their arguments to a registry call and
 * turn the outcome into the reply. The config is read under its mutex, which is held just long
 * enough to copy the needed fields.
 */
#include <algorithm>

#include "commands/command_handlers.h"
#include "commands/command_params.h"
#include "commands/window_commands.h"
#include "ssh/settings_secrets.h"
#include "ssh/ssh_shell_pool.h"
#include "wire/decode/key_event_wire.h"
#include "wire/decode/mouse_event_wire.h"
#include "wire/decode/scroll_kind_wire.h"
#include "wire/decode/spawn_args.h"
#include "wire/decode/ssh_connect_args.h"
#include "tab/local_spawn.h"
#include "tab/ssh_tab.h"

namespace commands {
namespace {

using Registry = std::shared_ptr<tab::TabRegistry>;
using Tabs = std::shared_ptr<const tab::TabServices>;
using Config = std::shared_ptr<SharedConfig>;

const State<&AppState::tabs> kApp{"app"};
const State<&AppState::registry> kRegistry{"registry"};
const State<&AppState::config> kConfig{"config"};
const State<&AppState::pool> kPool{"pool"};
const Arg<std::uint64_t> kTabId{"tabId"};

// A terminal has at least one cell of at least one pixel.
template <class T>
T at_least_one(T value) {
  // The explicit T is needed because the literal 1 is an int and would not deduce together with a
  // 16-bit value. A 0 becomes 1, and 80 stays 80.
  return std::max<T>(value, 1);
}

lib::Result<std::uint64_t> spawn_tab(const Tabs& tabs, const std::string& window, const Registry& registry,
                                     const Config& config, const wire::SpawnArgs& args) {
  tab::LocalTabRequest request;
  {
    // The lock ends with this block, so spawn_local_tab, which receives the same config, is not
    // called with the mutex held.
    std::lock_guard lock(config->mutex);
    request.shell = config->config.shell;
    request.scrollback_lines = config->config.scrollback_lines;
  }
  request.window_label = window;
  // The page's sizes are raised one by one: 0 columns by 24 rows starts as 1 by 24.
  request.cols = at_least_one(args.cols);
  request.rows = at_least_one(args.rows);
  request.cell_width_px = at_least_one(args.cell_width_px);
  request.cell_height_px = at_least_one(args.cell_height_px);
  request.cwd = args.cwd;
  return tab::spawn_local_tab(registry, *tabs, request, config);
}

// Checks the engine, issues the id, opens the remote shell and only then starts the tab on the two
// channel ends. The order matters: the tab needs the input that open_shell returns and the
// receiver whose sender the shell already has.
lib::Result<std::uint64_t> connect_ssh_host(const Tabs& tabs, const std::string& window, const Registry& registry,
                                            const std::shared_ptr<ssh::SshShellPool>& pool, const Config& config,
                                            const wire::SshConnectArgs& args) {
  // Without an engine the tab could not start; no connection is made for it.
  if (auto engine = tab::check_engine(*tabs); !engine) return engine.error();
  tab::SshTabRequest request;
  {
    std::lock_guard lock(config->mutex);
    request.scrollback_lines = config->config.scrollback_lines;
  }
  request.cols = at_least_one(args.cols);
  request.rows = at_least_one(args.rows);
  request.host_id = args.config.host_id;
  request.host_label = args.config.label;
  request.disable_sftp = args.config.disable_sftp;
  request.disable_ssh = args.config.disable_ssh;
  // The id is spent even when the tab does not start.
  request.id = registry->issue_tab_id();
  // Both ends are made before either side runs, so output that comes before the tab has started
  // can wait in the channel, up to its capacity.
  auto [output_tx, output_rx] = tab::bounded<tab::TerminalOutput>(tab::OUTPUT_CHANNEL_CAPACITY);
  // Uses the raised sizes from the request and not those in args, so that the remote shell and the
  // tab begin with the same grid.
  auto input = pool->open_shell(args.config, std::move(output_tx), request.cols, request.rows);
  request.window_label = window;
  // The id already sits in the request, so only the error of this call is of interest; on success
  // the id issued above is returned.
  if (auto started = tab::spawn_ssh_tab(registry, *tabs, request, config, std::move(output_rx), std::move(input));
      !started) {
    return started.error();
  }
  return request.id;
}

}  // namespace

Reply handle_spawn_tab(const CommandCall& call) {
  return with_params(
      call,
      [](const Tabs& tabs, const std::string& window, const Registry& registry, const Config& config,
         const wire::SpawnArgs& args) { return make_reply(spawn_tab(tabs, window, registry, config, args)); },
      kApp, Window{}, kRegistry, kConfig, Arg<wire::SpawnArgs>{"args"});
}

Reply handle_connect_ssh_host(const CommandCall& call) {
  return with_params(
      call,
      [](const Tabs& tabs, const std::string& window, const Registry& registry,
         const std::shared_ptr<ssh::SshShellPool>& pool, const Config& config, wire::SshConnectArgs&& args) {
        // The pool keeps its own copy; the decoded secrets go with the call.
        const ssh::WipedAtScopeEnd wiped(args.config);
        // The config is wiped after the reply is built, and on every outcome, including a missing
        // engine or a tab that did not start.
        return make_reply(connect_ssh_host(tabs, window, registry, pool, config, args));
      },
      kApp, Window{}, kRegistry, kPool, kConfig, Arg<wire::SshConnectArgs>{"args"});
}

Reply handle_write_input(const CommandCall& call) {
  return with_params(
      call,
      [](const Registry& registry, std::uint64_t id, tab::Bytes bytes) {
        // An error in the registry's result becomes the reply's text: UnknownTab with 12, for
        // instance, reads "tab 12 not found".
        return make_reply(registry->write_input(id, std::move(bytes)));
      },
      kRegistry, kTabId, Arg<tab::Bytes>{"bytes"});
}

Reply handle_write_key(const CommandCall& call) {
  return with_params(
      call,
      [](const Registry& registry, std::uint64_t id, wire::KeyEventWire event) {
        return make_reply(registry->write_key(id, std::move(event)));
      },
      kRegistry, kTabId, Arg<wire::KeyEventWire>{"event"});
}

Reply handle_write_mouse(const CommandCall& call) {
  return with_params(
      call,
      [](const Registry& registry, std::uint64_t id, wire::MouseEventWire event) {
        // The page sends this argument under the key ev, where a key press comes as event.
        return make_reply(registry->write_mouse(id, std::move(event)));
      },
      kRegistry, kTabId, Arg<wire::MouseEventWire>{"ev"});
}

// Takes the same arguments as handle_write_input but has a registry call of its own, so the
// registry can tell pasted bytes from other input.
Reply handle_write_paste(const CommandCall& call) {
  return with_params(
      call,
      [](const Registry& registry, std::uint64_t id, tab::Bytes bytes) {
        return make_reply(registry->write_paste(id, std::move(bytes)));
      },
      kRegistry, kTabId, Arg<tab::Bytes>{"bytes"});
}

// rows is signed, so one command serves both directions. col and row are unsigned 16-bit numbers,
// so -1 or 70000 is refused while the arguments are bound and never reaches the registry.
Reply handle_wheel_scroll(const CommandCall& call) {
  return with_params(
      call,
      [](const Registry& registry, std::uint64_t id, std::int32_t rows, std::uint16_t col, std::uint16_t row) {
        return make_reply(registry->wheel_scroll(id, rows, col, row));
      },
      kRegistry, kTabId, Arg<std::int32_t>{"rows"}, Arg<std::uint16_t>{"col"}, Arg<std::uint16_t>{"row"});
}

Reply handle_scroll_tab(const CommandCall& call) {
  return with_params(
      call,
      [](const Registry& registry, std::uint64_t id, wire::ScrollKindWire kind) {
        return make_reply(registry->scroll(id, kind));
      },
      kRegistry, kTabId, Arg<wire::ScrollKindWire>{"kind"});
}

Reply handle_resize_tab(const CommandCall& call) {
  return with_params(
      call,
      [](const Registry& registry, std::uint64_t id, std::uint16_t cols, std::uint16_t rows, std::uint32_t width,
         std::uint32_t height) {
        // Raised in the same way as at the start of a tab: a call with 0 columns, 24 rows and a
        // zero cell width resizes to 1 by 24 with cells one pixel wide.
        return make_reply(registry->resize(id, at_least_one(cols), at_least_one(rows), at_least_one(width),
                                           at_least_one(height)));
      },
      kRegistry, kTabId, Arg<std::uint16_t>{"cols"}, Arg<std::uint16_t>{"rows"}, Arg<std::uint32_t>{"cellWidthPx"},
      Arg<std::uint32_t>{"cellHeightPx"});
}

// The reserve is released before the arguments are bound, so a call with a bad tab id releases it
// too. Both windows and first_reserve may be unset, hence the two tests.
Reply handle_ack_render(const CommandCall& call) {
  // A page that acknowledges frames has shown its first: the start-up the user waits for is done.
  if (const auto& windows = call.state.windows; windows && windows->context.first_reserve) {
    // Runs at every acknowledgement for as long as first_reserve is set, so release has to bear
    // being called again.
    windows->context.first_reserve->release();
  }
  return with_params(
      call,
      [](const Registry& registry, std::uint64_t id, std::uint64_t generation) {
        registry->ack_render(id, generation);
        // The reply is null whatever ack_render made of the tab and generation.
        return make_reply(lib::Result<void>());
      },
      kRegistry, kTabId, Arg<std::uint64_t>{"generation"});
}

Reply handle_copy_selection_text(const CommandCall& call) {
  return with_params(
      call,
      [](const Registry& registry, std::uint64_t id, std::uint16_t start_col, std::uint32_t start_row,
         std::uint16_t end_col, std::uint32_t end_row) {
        // Rows are 32 bits wide and columns 16, so a selection can start or end on a row beyond
        // 65535.
        return make_reply(registry->copy_selection_text(id, start_col, start_row, end_col, end_row));
      },
      kRegistry, kTabId, Arg<std::uint16_t>{"startCol"}, Arg<std::uint32_t>{"startRow"}, Arg<std::uint16_t>{"endCol"},
      Arg<std::uint32_t>{"endRow"});
}

// lib::Result(...) deduces its type from what the registry returns, so a change of that type
// changes the reply's JSON without an edit here. handle_terminal_cwd and handle_list_tabs work in
// the same way.
Reply handle_tab_foreground_process(const CommandCall& call) {
  return with_params(
      call,
      [](const Registry& registry, std::uint64_t id) { return make_reply(lib::Result(registry->foreground_process(id))); },
      kRegistry, kTabId);
}

Reply handle_terminal_cwd(const CommandCall& call) {
  return with_params(
      call, [](const Registry& registry, std::uint64_t id) { return make_reply(lib::Result(registry->terminal_cwd(id))); },
      kRegistry, kTabId);
}

// Closing reports the registry's own result, so a failure reaches the page; forgetting, below,
// answers null in any case.
Reply handle_close_tab(const CommandCall& call) {
  return with_params(
      call, [](const Registry& registry, std::uint64_t id) { return make_reply(registry->close(id)); }, kRegistry,
      kTabId);
}

Reply handle_forget_tab(const CommandCall& call) {
  return with_params(
      call,
      [](const Registry& registry, std::uint64_t id) {
        registry->forget(id);
        return make_reply(lib::Result<void>());
      },
      kRegistry, kTabId);
}

// Binds no arguments, so an empty object is enough as the body and only the registry state could
// be missing.
Reply handle_list_tabs(const CommandCall& call) {
  return with_params(
      call, [](const Registry& registry) { return make_reply(lib::Result(registry->list())); }, kRegistry);
}

}  // namespace commands
