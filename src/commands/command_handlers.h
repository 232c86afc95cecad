#pragma once

#include "commands/command_call.h"
#include "commands/command_list.h"

// One handler per command: binds the command's parameters and runs its body.
// Defined in the file of the command's group.
namespace commands {

#define TOLMO_HANDLER_Sync(name) Reply handle_##name(const CommandCall& call);
#define TOLMO_HANDLER_Blocking(name) Reply handle_##name(const CommandCall& call);
#define TOLMO_HANDLER_Async(name) void handle_##name(const CommandCall& call, ReplySender reply);
#define TOLMO_HANDLER_Waiting(name) Reply handle_##name(const CommandCall& call);
#define TOLMO_DECLARE_HANDLER(name, mode) TOLMO_HANDLER_##mode(name)
TOLMO_COMMANDS(TOLMO_DECLARE_HANDLER)
#undef TOLMO_DECLARE_HANDLER
#undef TOLMO_HANDLER_Waiting
#undef TOLMO_HANDLER_Async
#undef TOLMO_HANDLER_Blocking
#undef TOLMO_HANDLER_Sync

}  // namespace commands
