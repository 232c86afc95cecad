#pragma once

#include <optional>
#include <variant>

#include "tab/channel.h"
#include "tab/pty/child_process.h"
#include "tab/pty/pseudo_terminal.h"
#include "tab/shell_input.h"

namespace tab {

// A local tab's far end: the pseudo-terminal and the shell on it. The
// writer moves to the writer thread when the tab starts.
struct LocalBackend {
  std::optional<pty::PtyWriter> writer;
  pty::PtyMaster master;
  pty::ChildProcess child;
};

// An SSH tab's far end: the shell task's input channel.
struct SshBackend {
  Sender<ShellInput> input;
};

using TabBackend = std::variant<LocalBackend, SshBackend>;

}  // namespace tab
