#include "shell/automation_dispatcher.h"

namespace shell {
namespace {

class AutomationDispatcher final : public CommandDispatcher {
 public:
  explicit AutomationDispatcher(std::unique_ptr<CommandDispatcher> next) : next_(std::move(next)) {}

  void dispatch(const CommandCall& call, Reply reply) override {
    if (call.name == "e2e_echo") {
      reply.ok({{"label", call.window_label}, {"args", call.args}});
    } else if (call.name == "e2e_bytes") {
      reply.ok_bytes({0, 1, 2, 254, 255});
    } else if (next_) {
      next_->dispatch(call, std::move(reply));
    } else {
      reply.fail("unknown command " + call.name);
    }
  }

 private:
  std::unique_ptr<CommandDispatcher> next_;
};

}  // namespace

std::unique_ptr<CommandDispatcher> make_automation_dispatcher(std::unique_ptr<CommandDispatcher> next) {
  return std::make_unique<AutomationDispatcher>(std::move(next));
}

}  // namespace shell
