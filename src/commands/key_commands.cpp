#include "commands/command_handlers.h"
#include "commands/command_params.h"
#include "commands/host_key_confirm.h"
#include "commands/key_inspection.h"

namespace commands {

lib::Result<void> ssh_confirm_host_key(ssh::HostKeyPrompts& prompts, std::int64_t host_id, bool accept,
                                       const std::optional<std::string>& fingerprint) {
  // No pending question is no error: the connection may have timed out.
  if (prompts.answer(host_id, accept, fingerprint) == ssh::HostKeyPrompts::Delivery::OtherKey) {
    // An answer meant for an older question must not settle a newer one.
    return lib::AppError::Ssh{"host key " + *fingerprint + " is not the one in question"};
  }
  return {};
}

Reply handle_inspect_ssh_key(const CommandCall& call) {
  return with_params(
      call, [](const std::string& private_key) { return make_reply(lib::Result(inspect_ssh_key(private_key))); },
      Arg<std::string>{"privateKey"});
}

Reply handle_ssh_confirm_host_key(const CommandCall& call) {
  return with_params(
      call,
      [](const std::shared_ptr<ssh::HostKeyPrompts>& prompts, std::int64_t host_id, bool accept,
         const std::optional<std::string>& fingerprint) {
        return make_reply(ssh_confirm_host_key(*prompts, host_id, accept, fingerprint));
      },
      State<&AppState::prompts>{"prompts"}, Arg<std::int64_t>{"hostId"}, Arg<bool>{"accept"},
      OptionalArg<std::string>{"fingerprint"});
}

}  // namespace commands
