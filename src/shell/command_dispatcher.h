#pragma once
// The seam through which the backend's own commands reach the application.
// The shell hands every invoke that is not a plugin command to the installed
// dispatcher; the dispatcher answers through the Reply at once or later,
// from any thread.
#include <string>

#include <nlohmann/json.hpp>

#include "shell/reply.h"

namespace shell {

struct CommandCall {
  std::string name;
  nlohmann::json args;       // the argument object, top-level keys in camelCase
  std::string window_label;  // the window whose page invoked it
};

class CommandDispatcher {
 public:
  virtual ~CommandDispatcher() = default;
  virtual void dispatch(const CommandCall& call, Reply reply) = 0;
};

}  // namespace shell
