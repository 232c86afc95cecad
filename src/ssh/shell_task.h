#pragma once

#include <cstdint>
#include <memory>

#include "ssh/pooled_connection.h"
#include "tab/channel.h"
#include "tab/shell_input.h"
#include "tab/terminal_output.h"

namespace ssh {

class ConnectionPool;

struct ShellTaskStart {
  std::shared_ptr<ConnectionPool> pool;
  std::shared_ptr<PooledConnection> conn;
  std::uint64_t user_id = 0;
  tab::Receiver<tab::ShellInput> input;
  tab::Sender<tab::TerminalOutput> output;
  std::uint16_t cols = 1;
  std::uint16_t rows = 1;
};

// The status lines an SSH tab shows, as bytes for its terminal.
namespace shell_lines {
std::string connecting(const std::string& label, const std::string& address);
std::string connected();
std::string reconnected();
std::string lost();
std::string error(const std::string& display_text);
}  // namespace shell_lines

// Starts the shell of one SSH tab on its own thread: status lines, waiting
// for the connection, a pseudo-terminal shell, bytes both ways, a new shell
// after every reconnect, and at the end the end marker and the release of
// its hold on the connection.
void start_shell_task(ShellTaskStart start);

}  // namespace ssh
