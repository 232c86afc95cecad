#pragma once
// Routes one invoke: plugin commands pass the allow-list and go to their
// plugin; every other name goes to the backend's dispatcher.
#include <memory>
#include <vector>

#include "shell/allow_list.h"
#include "shell/command_dispatcher.h"
#include "shell/plugin.h"

namespace shell {

class InvokeRouter {
 public:
  explicit InvokeRouter(const AllowList& allow_list) : allow_list_(allow_list) {}

  void add_plugin(std::unique_ptr<Plugin> plugin);
  void set_dispatcher(std::unique_ptr<CommandDispatcher> dispatcher);
  void route(const CommandCall& call, Reply reply);

 private:
  Plugin* find_plugin(std::string_view name) const;

  const AllowList& allow_list_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  std::unique_ptr<CommandDispatcher> dispatcher_;
};

}  // namespace shell
