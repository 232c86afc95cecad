#include "ssh/sftp/remote_replacement.h"

#include <cstdio>
#include <random>
#include <utility>

#include "sftp/protocol.h"
#include "ssh/sftp/sftp_call.h"

namespace ssh {
namespace {

using sftp::Client;

// The longest file name most servers' file systems take.
constexpr std::size_t NAME_LIMIT_BYTES = 255;

// The longest start of `name` within `limit` bytes that does not cut a
// UTF-8 sequence.
std::string name_start(const std::string& name, std::size_t limit) {
  if (name.size() <= limit) return name;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

lib::Result<void> rename_path(SftpSession& session, const std::string& from, const std::string& to) {
  return sftp_call<void>(session, [from, to](Client& c, Client::StatusDone done) { c.rename(from, to, std::move(done)); });
}

lib::Result<void> remove_file(SftpSession& session, const std::string& path) {
  return sftp_call<void>(session, [path](Client& c, Client::StatusDone done) { c.remove(path, std::move(done)); });
}

bool has_posix_rename(SftpSession& session) {
  auto has = sftp_call<bool>(session, [](Client& c, Client::Done<bool> done) {
    done(c.has_extension(sftp::kPosixRenameExtension));
  });
  return has && has.value();
}

// `error` with a note of what it left on the server.
lib::AppError with_note(const lib::AppError& error, const std::string& note) {
  const auto* ssh = error.get_if<lib::AppError::Ssh>();
  const std::string text = ssh ? ssh->message : lib::to_string(error);
  return lib::AppError::Ssh{text + "; " + note};
}

// The failure of a replacement whose old file could not move back.
lib::AppError kept_aside(const lib::AppError& error, const std::string& aside) {
  return with_note(error, "the old file is kept as \"" + aside + "\"");
}

// A plain RENAME refuses an existing target, so the old target moves aside
// first and comes back if the new file cannot take its place: at every
// step one of them holds the name.
lib::Result<void> rename_over_plainly(SftpSession& session, const std::string& from, const std::string& to) {
  auto renamed = rename_path(session, from, to);
  if (renamed) return renamed;
  const std::string aside = temp_path_beside(to);
  // Nothing was in the way, or it cannot move: the first error says why.
  if (!rename_path(session, to, aside)) return renamed;
  renamed = rename_path(session, from, to);
  if (!renamed) {
    if (!rename_path(session, aside, to)) {
      return kept_aside(renamed.error(), aside);
    }
    return renamed;
  }
  // The new file is in place; a failure here leaves only the old copy.
  (void)remove_file(session, aside);
  return {};
}

// Renames `from` over `to`, replacing it.
lib::Result<void> rename_over(SftpSession& session, const std::string& from, const std::string& to) {
  if (!has_posix_rename(session)) return rename_over_plainly(session, from, to);
  return sftp_call<void>(session, [from, to](Client& c, Client::StatusDone done) {
    c.posix_rename(from, to, std::move(done));
  });
}

}  // namespace

std::string temp_path_beside(const std::string& path) {
  const auto slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::random_device random;
  char tag[17];
  std::snprintf(tag, sizeof tag, "%08x%08x", random(), random());
  const std::string suffix = std::string(".tolmo-") + tag + ".tmp";
  return dir + "." + name_start(name, NAME_LIMIT_BYTES - 1 - suffix.size()) + suffix;
}

lib::Result<std::unique_ptr<RemoteReplacement>> RemoteReplacement::create(std::shared_ptr<SftpSession> session,
                                                                          std::string target,
                                                                          std::optional<std::uint32_t> permissions,
                                                                          LeftBehind left_behind) {
  std::string temp = temp_path_beside(target);
  auto writer = RemoteWriter::create(session, temp, permissions,
                                     sftp::kOpenWrite | sftp::kOpenCreate | sftp::kOpenExclusive);
  if (!writer) return writer.error();
  return std::unique_ptr<RemoteReplacement>(new RemoteReplacement(
      std::move(session), std::move(writer).value(), std::move(temp), std::move(target), std::move(left_behind)));
}

RemoteReplacement::~RemoteReplacement() {
  if (!replaced_) (void)discard();
}

bool RemoteReplacement::discard() {
  if (std::exchange(discarded_, true)) return false;
  // The writer's handle closes first; the removal follows it on the
  // session, and the copy ends only when it is done.
  writer_.reset();
  if (remove_file(*session_, temp_)) return true;
  // A connection that is gone takes no removal; a server that ended SFTP
  // on a live one takes it through a new session.
  return left_behind_ && session_->end()->ended_by_server() && left_behind_(temp_);
}

lib::AppError RemoteReplacement::abandon(const lib::AppError& error) {
  if (discard()) return error;
  return with_note(error, "the unfinished copy \"" + temp_ + "\" is left on the server");
}

lib::Result<void> RemoteReplacement::write(std::string piece) { return writer_->write(std::move(piece)); }

lib::Result<void> RemoteReplacement::finish() {
  if (auto written = writer_->finish(); !written) return written;
  if (auto renamed = rename_over(*session_, temp_, target_); !renamed) return renamed;
  replaced_ = true;
  return {};
}

}  // namespace ssh
