/*
 * Answers the export and import commands: each binds a path and an optional passphrase from the
 * call, runs the backup function and turns its result into the reply.
 */
#include "backup/export_backup.h"
#include "backup/import_backup.h"
#include "commands/command_handlers.h"
#include "commands/command_params.h"
#include "commands/backup_import_result.h"
#include "tab/environment_policy.h"

namespace commands {
namespace {

using Text = Arg<std::string>;
using OptionalText = OptionalArg<std::string>;

}  // namespace

Reply handle_export_backup(const CommandCall& call) {
  return with_params(
      call,
      [](const std::string& path, const std::optional<std::string>& passphrase) {
        return make_reply(backup::export_backup(path, passphrase, tab::PRODUCT_VERSION));
      },
      Text{"path"}, OptionalText{"passphrase"});
}

Reply handle_import_backup(const CommandCall& call) {
  return with_params(
      call,
      [](const std::string& path, const std::optional<std::string>& passphrase) {
        // The result becomes JSON through the write_json of commands/backup_import_result.h, which
        // make_reply finds by the result's namespace.
        return make_reply(backup::import_backup(path, passphrase));
      },
      Text{"path"}, OptionalText{"passphrase"});
}

}  // namespace commands
