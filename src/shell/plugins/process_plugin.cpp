// "process": restart the program. The loop quits first so the session-bus
// name is released before the new image starts (see restart_process).
#include <optional>

#include "shell/app.h"
#include "shell/plugins/plugins.h"

namespace shell {
namespace {

class ProcessPlugin final : public Plugin {
 public:
  explicit ProcessPlugin(App& app) : app_(app) {}
  std::string_view name() const override { return "process"; }

  void invoke(std::string_view op, const CommandCall& call, Reply reply) override {
    if (op != "restart") {
      reply.fail(call.name + " is not available");
      return;
    }
    // The page's promise stays pending: the process is replaced.
    pending_ = std::move(reply);
    app_.request_restart();
  }

 private:
  App& app_;
  std::optional<Reply> pending_;
};

}  // namespace

std::unique_ptr<Plugin> make_process_plugin(App& app) { return std::make_unique<ProcessPlugin>(app); }

}  // namespace shell
