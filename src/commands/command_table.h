#pragma once

#include <span>
#include <string_view>

#include "commands/command_call.h"

namespace commands {

enum class CommandMode { Sync, Async, Blocking, Waiting };

// Sync, Blocking and Waiting commands have a `handler`, Async ones an
// `async_handler`.
struct CommandEntry {
  std::string_view name;
  CommandMode mode;
  CommandHandler handler = nullptr;
  AsyncCommandHandler async_handler = nullptr;
};

// The command of exactly this name (bytes compared whole, case-sensitive),
// or nullptr. Looks at the names of the same length only and allocates
// nothing.
const CommandEntry* find_command(std::string_view name);

// Every command, in the order of the command list.
std::span<const CommandEntry> all_commands();

}  // namespace commands
