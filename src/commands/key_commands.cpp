#include "commands/command_handlers.h"
#include "commands/command_params.h"
#include "commands/key_inspection.h"

namespace commands {

Reply handle_inspect_ssh_key(const CommandCall& call) {
  return with_params(
      call, [](const std::string& private_key) { return make_reply(lib::Result(inspect_ssh_key(private_key))); },
      Arg<std::string>{"privateKey"});
}

Reply handle_ssh_confirm_host_key(const CommandCall& call) {
  return with_params(
      call,
      [](const std::shared_ptr<ssh::HostKeyPrompts>& prompts, std::int64_t host_id, bool accept) {
        // No pending question is no error: the connection may have timed out.
        prompts->answer(host_id, accept);
        return make_reply(lib::Result<void>());
      },
      State<&AppState::prompts>{"prompts"}, Arg<std::int64_t>{"hostId"}, Arg<bool>{"accept"});
}

}  // namespace commands
