#pragma once
// Backend commands that exist only in automation mode, so end-to-end tests
// can exercise the bridge: "e2e_echo" answers {label, args}; "e2e_bytes"
// answers raw bytes; "e2e_long_text" answers a record with a long text
// carried beside its JSON. Every other name goes on to the app's dispatcher.
#include <memory>

#include "shell/command_dispatcher.h"

namespace shell {

std::unique_ptr<CommandDispatcher> make_automation_dispatcher(std::unique_ptr<CommandDispatcher> next);

}  // namespace shell
