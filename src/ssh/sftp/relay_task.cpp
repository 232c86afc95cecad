/*
 * Copies a file or folder from one remote session to another on a thread of its own. The relay
 * first looks up both sessions, then, when both tabs share a connection, compares the real paths
 * so that nothing is copied onto or into itself. The copy reads from the source session and writes
 * through a target that creates files and folders on the destination session. Its outcome goes
 * first to the transfer's report and then to the job's reply, which is sent once on either path.
 */
#include "ssh/sftp/relay_task.h"

#include <pthread.h>

#include <thread>

#include "sftp/remote_path.h"
#include "ssh/sftp/left_behind.h"
#include "ssh/sftp/remote_copy.h"
#include "ssh/sftp/remote_replacement.h"
#include "ssh/sftp/sftp_call.h"

namespace ssh {
namespace {

using sftp::Client;

// A relay's target on the destination session.
class RemoteTarget final : public CopyTarget {
 public:
  RemoteTarget(std::shared_ptr<SftpSession> session, std::string root, RemoteReplacement::LeftBehind left_behind)
      : session_(std::move(session)), root_(std::move(root)), left_behind_(std::move(left_behind)) {}

  lib::Result<std::unique_ptr<ChunkSink>> file(const std::filesystem::path& relative,
                                               std::optional<std::uint32_t> permissions) override {
    // An empty relative path stands for the root itself, as when a single file is copied;
    // otherwise the file goes below the root.
    auto sink = RemoteReplacement::create(session_, relative.empty() ? root_ : sftp::join_remote_path(root_, relative),
                                          permissions, left_behind_);
    if (!sink) return sink.error();
    return std::unique_ptr<ChunkSink>(std::move(sink).value());
  }

  // The root is made first, then the folders in the order given. An SFTP mkdir creates one level
  // only, so a parent has to be listed before its children.
  lib::Result<void> folders(const std::vector<std::filesystem::path>& relatives) override {
    make_dir(root_);
    for (const auto& relative : relatives) make_dir(sftp::join_remote_path(root_, relative));
    return {};
  }

 private:
  // An existing folder is the common case: failures are not errors here.
  void make_dir(const std::string& path) {
    (void)sftp_call<void>(*session_, [path](Client& c, Client::StatusDone done) {
      // Empty attributes leave the new folder's permissions to the server.
      c.mkdir(path, sftp::FileAttrs{}, std::move(done));
    });
  }

  std::shared_ptr<SftpSession> session_;
  std::string root_;
  RemoteReplacement::LeftBehind left_behind_;
};

// The server's resolved form of a path, or none when the request fails for whatever reason.
std::optional<std::string> real_path(SftpSession& session, const std::string& path) {
  auto real = sftp_call<std::string>(
      session, [path](Client& c, Client::Done<std::string> done) { c.realpath(path, std::move(done)); });
  if (!real) return std::nullopt;
  return std::move(real).value();
}

// The server's form of a target that may not exist yet: its folder's,
// followed by its name.
std::optional<std::string> real_target_path(SftpSession& session, const std::string& path) {
  // A target that resolves is used as it is; only otherwise is its folder resolved instead.
  if (auto real = real_path(session, path)) return real;
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const auto slash = trimmed.rfind('/');
  // With trailing slashes gone, "/srv/new/" has the parent "/srv", "/new" has "/", and a bare
  // "new" has ".", the session's starting folder.
  const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : trimmed.substr(0, slash);
  auto real_parent = real_path(session, parent);
  if (!real_parent) return std::nullopt;
  return sftp::remote_child_path(*real_parent, sftp::remote_basename(trimmed));
}

// On one connection a copy onto its own source, or a folder into itself,
// is refused with a clear error. (Targets are replaced only when whole,
// so even a copy onto itself that goes unnoticed loses nothing.)
lib::Result<void> check_not_onto_itself(SftpSession& source, const std::string& src_path, SftpSession& destination,
                                        const std::string& dst_path) {
  auto src = real_path(source, src_path);
  auto dst = real_target_path(destination, dst_path);
  // Without both real paths there is nothing to compare, so the copy goes ahead and reports its
  // own errors.
  if (!src || !dst) return {};
  if (*src == *dst) return lib::AppError::Ssh{"sftp: source and destination are the same file"};
  // The closing slash keeps siblings apart: "/a/" is a prefix of "/a/b" but not of "/ab". The root
  // already ends in one and must not get a second.
  const std::string below = *src == "/" ? "/" : *src + "/";
  if (dst->rfind(below, 0) == 0) return lib::AppError::Ssh{"sftp: a folder cannot be copied into itself"};
  return {};
}

// The two sessions, or the failure that ends the relay before anything is copied.
lib::Result<std::pair<std::shared_ptr<SftpSession>, std::shared_ptr<SftpSession>>> find_sessions(const RelayJob& job) {
  // Each side is checked in two steps, so that the error tells a tab that is unknown from one
  // whose SFTP session is not up.
  auto src_slot = job.consumers->slot(job.src_tab);
  if (!src_slot) return lib::AppError::Ssh{"source connection not found"};
  auto dst_slot = job.consumers->slot(job.dst_tab);
  if (!dst_slot) return lib::AppError::Ssh{"destination connection not found"};
  auto src = src_slot->get();
  if (!src) return lib::AppError::Ssh{"source SFTP not connected"};
  auto dst = dst_slot->get();
  if (!dst) return lib::AppError::Ssh{"destination SFTP not connected"};
  return std::pair{std::move(src), std::move(dst)};
}

void relay(RelayJob& job) {
  auto sessions = find_sessions(job);
  // No transfer run exists yet, so this failure goes to the reply alone.
  if (!sessions) return job.reply.send(sessions.error());
  auto [src, dst] = std::move(sessions).value();
  TransferRun run{{job.emitter, job.window_label, job.dst_tab, job.transfer_id}, {}, sftp::ProgressMeter()};
  lib::Result<std::uint64_t> outcome = std::uint64_t{0};
  // Equal paths mean the same file only on the same connection; between two connections the check
  // is skipped.
  const bool same_host = job.consumers->connection(job.src_tab) == job.consumers->connection(job.dst_tab);
  if (auto checked = same_host ? check_not_onto_itself(*src, job.src_path, *dst, job.dst_path) : lib::Result<void>();
      !checked) {
    outcome = checked.error();
  } else {
    // The callback borrows job, which outlives the target. It names the destination tab because
    // that is where the temporary file lies.
    RemoteTarget target(dst, job.dst_path, [&job](const std::string& temp) {
      return remove_left_behind(*job.consumers, job.dst_tab, temp);
    });
    outcome = copy_remote(run, src, job.src_path, target);
  }
  // The report takes the outcome and hands back the result that the reply is built from, so both
  // tell the same story.
  auto done = run.report.done(run.total, std::move(outcome));
  job.reply.send(done ? lib::Result<void>() : lib::Result<void>(done.error()));
}

}  // namespace

// The thread owns the job and is detached, so the caller returns at once and learns the result
// only through the job's reply.
void start_relay(RelayJob job) {
  std::thread([job = std::move(job)]() mutable {
    // Linux allows thread names of at most 15 characters; a longer one would be refused and not
    // set.
    pthread_setname_np(pthread_self(), "sftp-relay");
    relay(job);
  }).detach();
}

}  // namespace ssh
