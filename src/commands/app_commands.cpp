#include "commands/command_handlers.h"
#include "commands/command_params.h"

namespace commands {

Reply handle_get_db_url(const CommandCall& call) {
  return with_params(
      call, [](const std::shared_ptr<const lib::DbUrl>& url) { return make_reply(lib::Result(url->text)); },
      State<&AppState::url>{"url"});
}

// This platform grants every file access the program's user has; there is
// no separate permission to check or to open settings for.
Reply handle_full_disk_access_granted(const CommandCall&) { return make_reply(lib::Result(true)); }

Reply handle_open_full_disk_access_settings(const CommandCall&) { return make_reply(lib::Result<void>()); }

}  // namespace commands
