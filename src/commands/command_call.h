#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "commands/app_state.h"
#include "commands/binding/invoke_body.h"
#include "commands/binding/reply.h"

namespace commands {

// One request as a command body sees it.
struct CommandCall {
  std::string_view name;
  const InvokeBody& body;
  // The label of the window whose page sent the request; none when the
  // sender is not a window's own page.
  const std::optional<std::string>& window;
  const AppState& state;
};

using CommandHandler = Reply (*)(const CommandCall& call);

// The answer of an asynchronous command, sent exactly once, from any thread.
using ReplySender = std::function<void(Reply)>;

// An asynchronous command binds its arguments from `call` before it
// returns (the call's references end with it) and answers through `reply`
// when its work is done.
using AsyncCommandHandler = void (*)(const CommandCall& call, ReplySender reply);

}  // namespace commands
