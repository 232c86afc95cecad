#pragma once
// Hands the page's own commands to the backend's dispatcher, with the
// calling window's label, and carries its answer back from any thread.
#include <memory>

#include "commands/dispatcher.h"
#include "shell/command_dispatcher.h"

namespace app {

std::unique_ptr<shell::CommandDispatcher> make_backend_dispatcher(std::shared_ptr<commands::Dispatcher> dispatcher);

}  // namespace app
