#pragma once
// A shell plugin: answers the page's "plugin:<name>|<operation>" invokes.
#include <string_view>

#include "shell/command_dispatcher.h"

namespace shell {

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string_view name() const = 0;
  // `call.name` is the full invoke name; `operation` the part after "|".
  virtual void invoke(std::string_view operation, const CommandCall& call, Reply reply) = 0;
};

}  // namespace shell
