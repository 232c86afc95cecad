#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "config/shared_config.h"
#include "lib/result.h"
#include "tab/shell_input.h"
#include "tab/tab_registry.h"
#include "tab/tab_services.h"
#include "tab/terminal_output.h"

namespace tab {

struct SshTabRequest {
  std::uint64_t id = 0;  // issued by the caller
  std::string window_label;
  std::int64_t host_id = 0;
  std::string host_label;
  std::uint16_t cols = 1;
  std::uint16_t rows = 1;
  std::uint64_t scrollback_lines = 0;
  bool disable_sftp = false;
  bool disable_ssh = false;
};

// Registers an SSH tab over the shell task's channels and starts its main
// thread. The passed input sender is released on return; the tab keeps its
// own, so a tab that never starts closes the shell's input.
lib::Result<void> spawn_ssh_tab(const std::shared_ptr<TabRegistry>& registry, const TabServices& services,
                                const SshTabRequest& request, const std::shared_ptr<config::SharedConfig>& config,
                                Receiver<TerminalOutput> output, Sender<ShellInput> input);

}  // namespace tab
