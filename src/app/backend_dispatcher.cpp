#include "app/backend_dispatcher.h"

namespace app {
namespace {

using shell::CommandCall;
using shell::CommandDispatcher;
using shell::Reply;

void answer(const Reply& reply, const commands::Reply& result) {
  auto body = nlohmann::json::parse(result.json, nullptr, false);
  if (result.ok) return reply.ok(std::move(body));
  reply.fail(body.is_string() ? body.get<std::string>() : result.json);
}

class BackendDispatcher final : public CommandDispatcher {
 public:
  explicit BackendDispatcher(std::shared_ptr<commands::Dispatcher> dispatcher) : dispatcher_(std::move(dispatcher)) {}

  void dispatch(const CommandCall& call, Reply reply) override {
    dispatcher_->invoke(commands::InvokeRequest{
        call.name, call.args, call.window_label, [reply](commands::Reply result) { answer(reply, result); }});
  }

 private:
  std::shared_ptr<commands::Dispatcher> dispatcher_;
};

}  // namespace

std::unique_ptr<CommandDispatcher> make_backend_dispatcher(std::shared_ptr<commands::Dispatcher> dispatcher) {
  return std::make_unique<BackendDispatcher>(std::move(dispatcher));
}

}  // namespace app
