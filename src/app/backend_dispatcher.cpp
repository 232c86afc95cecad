#include "app/backend_dispatcher.h"

namespace app {
namespace {

using shell::CommandCall;
using shell::CommandDispatcher;
using shell::Reply;

// The commands write their reply, value or error, as JSON text; it goes on
// to the page unread, so the page's parse is its only one.
void answer(const Reply& reply, commands::Reply result) {
  if (result.ok) {
    return reply.ok_json_text(std::move(result.json), std::move(result.beside));
  }
  reply.fail_json_text(std::move(result.json));
}

class BackendDispatcher final : public CommandDispatcher {
 public:
  explicit BackendDispatcher(std::shared_ptr<commands::Dispatcher> dispatcher) : dispatcher_(std::move(dispatcher)) {}

  void dispatch(const CommandCall& call, Reply reply) override {
    dispatcher_->invoke(commands::InvokeRequest{call.name, call.args, call.window_label,
                                                [reply](commands::Reply result) { answer(reply, std::move(result)); }});
  }

 private:
  std::shared_ptr<commands::Dispatcher> dispatcher_;
};

}  // namespace

std::unique_ptr<CommandDispatcher> make_backend_dispatcher(std::shared_ptr<commands::Dispatcher> dispatcher) {
  return std::make_unique<BackendDispatcher>(std::move(dispatcher));
}

}  // namespace app
