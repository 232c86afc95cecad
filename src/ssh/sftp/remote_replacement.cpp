#include "ssh/sftp/remote_replacement.h"

#include <cstdio>
#include <random>

#include "sftp/protocol.h"
#include "ssh/sftp/sftp_call.h"

namespace ssh {
namespace {

using sftp::Client;

// ".name.tolmo-<random>.tmp" in the target's folder.
std::string temp_path_beside(const std::string& target) {
  const auto slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  std::random_device random;
  char tag[17];
  std::snprintf(tag, sizeof tag, "%08x%08x", random(), random());
  return dir + "." + name + ".tolmo-" + tag + ".tmp";
}

// Renames `from` over `to`, replacing it.
lib::Result<void> rename_over(SftpSession& session, const std::string& from, const std::string& to) {
  return sftp_call<void>(session, [from, to](Client& c, Client::StatusDone done) {
    if (c.has_extension(sftp::kPosixRenameExtension)) return c.posix_rename(from, to, std::move(done));
    // A plain RENAME refuses an existing target: it goes first.
    c.remove(to, [&c, from, to, done = std::move(done)](lib::Result<void>) mutable {
      c.rename(from, to, std::move(done));
    });
  });
}

}  // namespace

lib::Result<std::unique_ptr<RemoteReplacement>> RemoteReplacement::create(std::shared_ptr<SftpSession> session,
                                                                          std::string target,
                                                                          std::optional<std::uint32_t> permissions) {
  std::string temp = temp_path_beside(target);
  auto writer = RemoteWriter::create(session, temp, permissions,
                                     sftp::kOpenWrite | sftp::kOpenCreate | sftp::kOpenExclusive);
  if (!writer) return writer.error();
  return std::unique_ptr<RemoteReplacement>(
      new RemoteReplacement(std::move(session), std::move(writer).value(), std::move(temp), std::move(target)));
}

RemoteReplacement::~RemoteReplacement() {
  if (replaced_) return;
  // The writer's handle closes first; the removal follows it on the session.
  writer_.reset();
  session_->post([temp = temp_](Client& client) { client.remove(temp, [](lib::Result<void>) {}); });
}

lib::Result<void> RemoteReplacement::write(std::string piece) { return writer_->write(std::move(piece)); }

lib::Result<void> RemoteReplacement::finish() {
  if (auto written = writer_->finish(); !written) return written;
  if (auto renamed = rename_over(*session_, temp_, target_); !renamed) return renamed;
  replaced_ = true;
  return {};
}

}  // namespace ssh
