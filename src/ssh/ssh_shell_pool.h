#pragma once

#include <cstdint>

#include "tab/channel.h"
#include "tab/shell_input.h"
#include "tab/terminal_output.h"
#include "wire/decode/ssh_connect_config.h"

namespace ssh {

// What connect_ssh_host needs of the SSH connection pool: the shell of a
// saved host on its (found or new) connection. The shell task starts in the
// background and writes its status lines and the remote output into
// `output`; its input channel (SHELL_INPUT_CAPACITY) is returned at once.
// Connecting and authenticating fail inside the tab, never here.
class SshShellPool {
 public:
  virtual ~SshShellPool() = default;
  virtual tab::Sender<tab::ShellInput> open_shell(const wire::SshConnectConfig& config,
                                                  tab::Sender<tab::TerminalOutput> output, std::uint16_t cols,
                                                  std::uint16_t rows) = 0;
};

}  // namespace ssh
