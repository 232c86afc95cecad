#pragma once

#include <cstdint>
#include <memory>

#include "config/shared_config.h"
#include "lib/result.h"
#include "tab/tab_backend.h"
#include "tab/tab_registry.h"
#include "tab/tab_services.h"
#include "tab/terminal_output.h"

namespace tab {

// Everything a tab's main thread is given and owns from then on.
struct TabStart {
  explicit TabStart(TabBackend far_end) : backend(std::move(far_end)) {}

  std::shared_ptr<TabRegistry> registry;
  std::uint64_t id = 0;
  TabServices services;
  Receiver<TabMsg> messages;
  Receiver<TerminalOutput> output;
  // Where fed chunks go back to be filled again (a local tab's reader); none
  // for an SSH tab.
  Sender<Bytes> spare_chunks;
  TabBackend backend;
  std::uint16_t cols = 0;
  std::uint16_t rows = 0;
  std::uint64_t scrollback_lines = 0;
  std::shared_ptr<config::SharedConfig> config;
  std::shared_ptr<CwdSlot> cwd_slot;
};

// Starts "tab-{}-main" and detaches it; "spawn tab thread: {}" when the
// thread cannot start.
lib::Result<void> spawn_tab_thread(TabStart start);

// The thread's body: runs the tab, then reports "terminal:exit" to the
// tab's window, or to every window once the tab has none.
void tab_main_thread(TabStart start);

// Runs the tab's loop until its program or the tab ends; the exit status,
// or the start-up failure.
lib::Result<std::int32_t> run_tab(TabStart& start);

// The engine's scrollback limit in bytes for a number of lines.
std::uint64_t max_scrollback_bytes(std::uint64_t scrollback_lines);

}  // namespace tab
