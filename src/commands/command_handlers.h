#pragma once

#include "commands/command_call.h"
#include "commands/command_list.h"

// One handler per command: binds the command's parameters and runs its body.
// Defined in the file of the command's group.
namespace commands {

#define TOLMO_DECLARE_HANDLER(name, mode) Reply handle_##name(const CommandCall& call);
TOLMO_COMMANDS(TOLMO_DECLARE_HANDLER)
#undef TOLMO_DECLARE_HANDLER

}  // namespace commands
