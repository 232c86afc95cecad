/*
 * Binds the calling window's label, or an error when the call came without one.
 */
#include "commands/command_params.h"

namespace commands {

lib::Result<std::string> Window::bind(const CommandCall& call) const {
  if (!call.window) {
    return lib::AppError::Other{"command " + std::string(call.name) + " was not invoked from a window's page"};
  }
  return *call.window;
}

}  // namespace commands
