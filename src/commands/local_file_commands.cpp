/*
 * Passes the page's paths to the local file functions and turns their results into replies.
 * Commands that list drives or folders, or make, rename or remove entries, run on the window's
 * lane, since the disk may be slow; home folder, open and reveal run inline. Open and reveal take
 * two steps: the path is first turned into a target, and the system opener is called only when
 * that succeeded.
 */
#include "commands/command_handlers.h"
#include "commands/command_params.h"
#include "local_files/local_drives.h"
#include "local_files/local_file_ops.h"
#include "local_files/local_listing.h"
#include "local_files/open_target.h"
#include "local_files/system_opener.h"

namespace commands {
namespace {

using Text = Arg<std::string>;

// The opener's reply for a checked target, or the reason it was refused.
Reply opened(const lib::Result<std::string>& target, lib::Result<void> (*open)(const std::string&)) {
  // Rewraps the error as lib::Result<void>, so a refused target and a failed open are answered
  // through the same result type.
  if (!target) return make_reply(lib::Result<void>(target.error()));
  return make_reply(open(target.value()));
}

}  // namespace

Reply handle_local_home_dir(const CommandCall&) { return make_reply(local_files::local_home_dir()); }

Reply handle_local_drives(const CommandCall&) { return make_reply(lib::Result(local_files::local_drives())); }

Reply handle_list_local_dir(const CommandCall& call) {
  return with_params(
      call, [](const std::string& path) { return make_reply(local_files::list_local_dir(path)); }, Text{"path"});
}

Reply handle_local_mkdir(const CommandCall& call) {
  return with_params(
      call, [](const std::string& path) { return make_reply(local_files::local_mkdir(path)); }, Text{"path"});
}

// from and to are both strings: the two Text entries must keep the order of the body's parameters,
// or the rename would run backwards.
Reply handle_local_rename(const CommandCall& call) {
  return with_params(
      call, [](const std::string& from, const std::string& to) { return make_reply(local_files::local_rename(from, to)); },
      Text{"from"}, Text{"to"});
}

// The page states whether path is a folder; nothing is looked up here.
Reply handle_local_remove(const CommandCall& call) {
  return with_params(
      call, [](const std::string& path, bool is_dir) { return make_reply(local_files::local_remove(path, is_dir)); }, Text{"path"},
      Arg<bool>{"isDir"});
}

Reply handle_local_open(const CommandCall& call) {
  return with_params(
      call, [](const std::string& path) { return opened(local_files::open_target(path), local_files::open_with_system); }, Text{"path"});
}

Reply handle_local_reveal(const CommandCall& call) {
  return with_params(
      call, [](const std::string& path) { return opened(local_files::local_target(path), local_files::reveal_with_system); }, Text{"path"});
}

}  // namespace commands
