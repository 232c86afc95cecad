/*
 * Puts a few test commands in front of another dispatcher. A call whose name matches is answered
 * here at once; the rest move on with their Reply, or fail as unknown when there is no next
 * dispatcher.
 */
#include "shell/automation_dispatcher.h"

#include <string>

namespace shell {
namespace {

// {"before":1,"text":null,"after":2} with "text" carried beside: `unit` repeated `times` times, up to 64 MiB.
void long_text(const CommandCall& call, const Reply& reply) {
  // Both arguments are checked for type before they are read, so a negative or fractional count
  // gets a failure reply instead of a conversion.
  const auto unit_arg = call.args.find("unit");
  const auto times_arg = call.args.find("times");
  if (unit_arg == call.args.end() || !unit_arg->is_string() || times_arg == call.args.end() ||
      !times_arg->is_number_unsigned()) {
    return reply.fail("e2e_long_text needs a text unit and a whole number of times");
  }
  const std::string unit = unit_arg->get<std::string>();
  const std::size_t times = times_arg->get<std::size_t>();
  // Dividing the limit avoids the overflow that unit.size() * times could have. A 3-byte unit may
  // repeat 22369621 times, as 67108864 / 3 rounds down to that. The empty test comes first because
  // it prevents a division by zero.
  if (unit.empty() || times > (std::size_t{64} << 20) / unit.size()) return reply.fail("e2e_long_text: more than 64 MiB");
  std::string text;
  text.reserve(unit.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += unit;
  reply.ok_json_text(R"({"before":1,"text":null,"after":2})", lib::TextBeside{"text", std::move(text)});
}

class AutomationDispatcher final : public CommandDispatcher {
 public:
  explicit AutomationDispatcher(std::unique_ptr<CommandDispatcher> next) : next_(std::move(next)) {}

  void dispatch(const CommandCall& call, Reply reply) override {
    if (call.name == "e2e_echo") {
      reply.ok({{"label", call.window_label}, {"args", call.args}});
    } else if (call.name == "e2e_bytes") {
      reply.ok_bytes({0, 1, 2, 254, 255});
    } else if (call.name == "e2e_long_text") {
      long_text(call, reply);
    } else if (next_) {
      // The Reply is moved on, so the next dispatcher alone answers this call.
      next_->dispatch(call, std::move(reply));
    } else {
      reply.fail("unknown command " + call.name);
    }
  }

 private:
  // May be null; other names then fail as unknown.
  std::unique_ptr<CommandDispatcher> next_;
};

}  // namespace

std::unique_ptr<CommandDispatcher> make_automation_dispatcher(std::unique_ptr<CommandDispatcher> next) {
  return std::make_unique<AutomationDispatcher>(std::move(next));
}

}  // namespace shell
