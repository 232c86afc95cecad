/*
 * Carries out one download, upload or folder removal on a detached thread, where it may block on
 * the session's answers. start_sftp_transfer sets up a TransferRun, RunRequest picks the function
 * for the request's kind, and the outcome goes to the request's reply. A download gives
 * copy_remote a local target to write to; an upload walks the local tree first, then makes the
 * folders and copies the files one by one. A removal deletes files while it lists the tree and the
 * folders afterwards, deepest first.
 */
#include "ssh/sftp/sftp_transfer.h"

#include <pthread.h>

#include <deque>
#include <filesystem>
#include <system_error>
#include <thread>

#include "sftp/dir_reader.h"
#include "sftp/remote_path.h"
#include "sftp/walk_budget.h"
#include "ssh/sftp/left_behind.h"
#include "ssh/sftp/local_file.h"
#include "ssh/sftp/remote_copy.h"
#include "ssh/sftp/remote_replacement.h"
#include "ssh/sftp/sftp_call.h"

namespace ssh {
namespace {

namespace fs = std::filesystem;
using sftp::Client;

// The text joins action and path: "list" and /tmp/a give "list /tmp/a".
lib::AppError io_error(const std::error_code& code, const fs::path& path, const char* what) {
  return lib::AppError::Io{code, std::string(what) + " " + path.string()};
}

// A download's target on the local disk.
class LocalTarget final : public CopyTarget {
 public:
  explicit LocalTarget(fs::path root) : root_(std::move(root)) {}

  lib::Result<std::unique_ptr<ChunkSink>> file(const fs::path& relative,
                                               std::optional<std::uint32_t> permissions) override {
    // An empty path means the root itself, as for a single file; appending it would turn /tmp/a
    // into /tmp/a/.
    auto sink = LocalFileSink::create(relative.empty() ? root_ : root_ / relative, permissions);
    if (!sink) return sink.error();
    return std::unique_ptr<ChunkSink>(std::move(sink).value());
  }

  lib::Result<void> folders(const std::vector<fs::path>& relatives) override {
    std::error_code error;
    // Makes missing parents of the root too, while the loop below makes one level per entry and so
    // needs each parent listed before its children.
    fs::create_directories(root_, error);
    if (error) return io_error(error, root_, "create directory");
    for (const auto& relative : relatives) {
      const fs::path dir = root_ / relative;
      // Gives false without an error for a folder that already exists, which is accepted.
      if (!fs::create_directory(dir, error) && error) return io_error(error, dir, "create directory");
    }
    return {};
  }

 private:
  fs::path root_;
};

lib::Result<std::uint64_t> download(TransferRun& run, const std::shared_ptr<SftpSession>& session,
                                    const sftp_request::Download& request) {
  LocalTarget target(request.local);
  return copy_remote(run, session, request.remote, target);
}

// The local tree below an upload's source, breadth first; links and
// special files are left out.
struct LocalTree {
  std::vector<fs::path> dirs;
  std::vector<fs::path> files;  // relative paths
  std::uint64_t total_bytes = 0;
};

lib::Result<LocalTree> walk_local_tree(const fs::path& root) {
  LocalTree tree;
  // The empty path stands for the root, which is therefore listed but never added to `dirs`.
  // Taking from the front and adding at the back puts every folder before those inside it: a, then
  // a/b.
  std::deque<fs::path> work{fs::path()};
  std::error_code error;
  while (!work.empty()) {
    const fs::path relative = std::move(work.front());
    work.pop_front();
    const fs::path dir = root / relative;
    fs::directory_iterator it(dir, error);
    if (error) return io_error(error, dir, "list");
    for (; it != fs::directory_iterator(); it.increment(error)) {
      // Does not follow links, so a link matches neither branch below and cannot lead the walk in
      // a circle.
      const fs::file_status status = it->symlink_status(error);
      if (error) return io_error(error, it->path(), "stat");
      const fs::path child = relative / it->path().filename();
      if (fs::is_regular_file(status)) {
        const auto size = it->file_size(error);
        // A size that cannot be read counts as 0 and does not stop the walk; the error is cleared
        // so that it is not taken for one of the listing.
        tree.total_bytes += error ? 0 : size;
        error.clear();
        tree.files.push_back(child);
      } else if (fs::is_directory(status)) {
        tree.dirs.push_back(child);
        work.push_back(child);
      }
    }
    // A failed increment also makes the iterator equal to the end, so only this check tells a
    // broken listing from a complete one.
    if (error) return io_error(error, dir, "list");
  }
  return tree;
}

// Uploads one file beside its target, which it replaces only when whole:
// a failed upload leaves an existing file as it was.
lib::Result<void> upload_file(TransferRun& run, const SftpTransferContext& context,
                              const std::shared_ptr<SftpSession>& session, const fs::path& local,
                              const std::string& remote) {
  auto source = LocalFileSource::open(local);
  if (!source) return source.error();
  // For a folder, upload has already set the total of the whole tree, which one file's size must
  // not replace.
  if (!run.total) run.total = source.value()->size();
  // The callback refers to `context`, which lives in the transfer thread's closure and so outlasts
  // the sink.
  auto sink = RemoteReplacement::create(session, remote, source.value()->permissions(),
                                        [&context](const std::string& temp) {
                                          return remove_left_behind(*context.consumers, context.consumer_id, temp);
                                        });
  if (!sink) return sink.error();
  auto copied = run.copy(*source.value(), *sink.value());
  if (!copied) return sink.value()->abandon(copied.error());
  return copied;
}

void make_remote_dir(SftpSession& session, const std::string& path) {
  // An existing folder is the common case: failures are not errors here.
  (void)sftp_call<void>(session, [path](Client& c, Client::StatusDone done) {
    c.mkdir(path, sftp::FileAttrs{}, std::move(done));
  });
}

lib::Result<std::uint64_t> upload(TransferRun& run, const SftpTransferContext& context,
                                  const std::shared_ptr<SftpSession>& session, const sftp_request::Upload& request) {
  const fs::path local = request.local;
  std::error_code error;
  // Also false for a source that is missing, which then fails when upload_file opens it. A link
  // given as the source itself is followed, unlike links inside the tree.
  if (!fs::is_directory(local, error)) {
    if (auto copied = upload_file(run, context, session, local, request.remote); !copied) return copied.error();
    return run.meter.transferred();
  }
  auto tree = walk_local_tree(local);
  if (!tree) return tree.error();
  run.total = tree.value().total_bytes;
  // Reported before the folders are made, since making them reports no progress.
  run.progress(0);
  make_remote_dir(*session, request.remote);
  // Relies on the walk's order, parents first, because each call makes one level only.
  for (const auto& dir : tree.value().dirs) make_remote_dir(*session, sftp::join_remote_path(request.remote, dir));
  run.meter.start_tree();
  // The first failure ends the upload; files already copied stay on the server.
  for (const auto& file : tree.value().files) {
    if (auto copied = upload_file(run, context, session, local / file, sftp::join_remote_path(request.remote, file));
        !copied) {
      return copied.error();
    }
  }
  return run.meter.transferred();
}

// Counts removals and reports at most one per PROGRESS_MIN_INTERVAL.
class RemovalCount {
 public:
  explicit RemovalCount(const TransferRun& run) : run_(run) {}
  void removed() {
    ++count_;
    const auto now = std::chrono::steady_clock::now();
    // Skipped removals are still counted and show up in the next report or in the final count.
    if (now - last_event_ < sftp::PROGRESS_MIN_INTERVAL) return;
    last_event_ = now;
    run_.progress(count_);
  }
  std::uint64_t count() const { return count_; }

 private:
  const TransferRun& run_;
  std::uint64_t count_ = 0;
  // Starting from now rather than zero holds back the first report for a full interval, so a quick
  // removal reports nothing on the way.
  std::chrono::steady_clock::time_point last_event_ = std::chrono::steady_clock::now();
};

lib::Result<void> remove_path(SftpSession& session, const std::string& path, bool dir) {
  return sftp_call<void>(session, [path, dir](Client& c, Client::StatusDone done) {
    if (dir) {
      // RMDIR works on empty folders only, which is why remove_tree empties them first.
      c.rmdir(path, std::move(done));
    } else {
      c.remove(path, std::move(done));
    }
  });
}

// Removes a remote folder with everything below it; the count includes the
// folder itself. Links are removed, never followed. The folders waiting to
// be listed or removed count against a walk's limits.
lib::Result<std::uint64_t> remove_tree(TransferRun& run, const std::shared_ptr<SftpSession>& session,
                                       const std::string& root) {
  // Take a root holding file f and folder d, with file g in d. Listing the root removes f and
  // stacks d, listing d removes g, and `listed` is then root, d. Going backwards removes d, then
  // the root, for a count of 4.
  RemovalCount count(run);
  sftp::WalkBudget budget(root);
  std::vector<std::string> stack{root};
  std::vector<std::string> listed;
  while (!stack.empty()) {
    const std::string dir = std::move(stack.back());
    stack.pop_back();
    auto names = sftp_call<std::vector<sftp::NameEntry>>(
        *session, [dir](Client& c, Client::Done<std::vector<sftp::NameEntry>> done) {
          sftp::read_whole_dir(c, dir, std::move(done));
        });
    if (!names) return names.error();
    for (const auto& name : names.value()) {
      // A link is removed as a file even if its attributes also say folder, so nothing behind it
      // is touched.
      const bool folder = name.attrs.is_dir() && !name.attrs.is_symlink();
      auto child = folder ? budget.child(dir, name.filename) : sftp::bounded_child_path(dir, name.filename);
      if (!child) return child.error();
      if (folder) {
        stack.push_back(std::move(child).value());
        continue;
      }
      // An error ends the removal here; what was removed before stays removed.
      if (auto removed = remove_path(*session, child.value(), false); !removed) return removed.error();
      count.removed();
    }
    listed.push_back(dir);
  }
  // A folder enters `listed` before the ones found in it, so the reverse order reaches each folder
  // after its subfolders are gone.
  for (auto it = listed.rbegin(); it != listed.rend(); ++it) {
    if (auto removed = remove_path(*session, *it, true); !removed) return removed.error();
    count.removed();
  }
  return count.count();
}

struct RunRequest {
  TransferRun& run;
  const SftpTransferContext& context;
  const std::shared_ptr<SftpSession>& session;

  lib::Result<std::uint64_t> operator()(sftp_request::Download& r) { return download(run, session, r); }
  lib::Result<std::uint64_t> operator()(sftp_request::Upload& r) { return upload(run, context, session, r); }
  // is_transfer counts a Remove as a transfer only for a folder, so the path is treated as one
  // without another check.
  lib::Result<std::uint64_t> operator()(sftp_request::Remove& r) { return remove_tree(run, session, r.path); }
  // The exact overloads above win over this template, which catches the remaining kinds and lets
  // std::visit compile.
  template <class Other>
  lib::Result<std::uint64_t> operator()(Other&) {
    return lib::AppError::Ssh{"sftp: not a transfer"};
  }
};

std::uint64_t transfer_id_of(const SftpRequest& request) {
  return std::visit(
      [](const auto& r) -> std::uint64_t {
        // Kinds without a transfer_id member get 0.
        if constexpr (requires { r.transfer_id; }) {
          return r.transfer_id;
        } else {
          return 0;
        }
      },
      request);
}

void answer(SftpRequest& request, const lib::Result<std::uint64_t>& outcome) {
  std::visit(
      [&](auto& r) {
        // The count is dropped, as the reply carries only success or the error. A request with
        // another reply type is not answered here; its reply sends the dropped text when it is
        // destroyed.
        if constexpr (std::is_same_v<decltype(r.reply), SftpReply<void>>) {
          r.reply.send(outcome ? lib::Result<void>() : lib::Result<void>(outcome.error()));
        }
      },
      request);
}

}  // namespace

void start_sftp_transfer(SftpTransferContext context, std::shared_ptr<SftpSession> session, SftpRequest request) {
  // The request can only be moved because of its reply, which std::thread accepts; the closure
  // then owns all that the references in RunRequest point to.
  std::thread([context = std::move(context), session = std::move(session), request = std::move(request)]() mutable {
    pthread_setname_np(pthread_self(), "sftp-transfer");
    TransferRun run{{context.emitter, context.window_label, context.consumer_id, transfer_id_of(request)}, {}, sftp::ProgressMeter()};
    auto outcome = std::visit(RunRequest{run, context, session}, request);
    // The report is finished first, as its result is what the reply carries.
    answer(request, run.report.done(run.total, std::move(outcome)));
  }).detach();
}

}  // namespace ssh
