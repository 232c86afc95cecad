/*
 * Copies a remote file or a whole tree into a CopyTarget, one file at a time, with the calling
 * thread waiting for the SFTP answers. copy_remote stats the path and either copies a single file
 * itself or hands a directory to copy_tree; both pump each reader and sink through
 * TransferRun::copy. One meter counts across all files of a tree, and its count is the result. The
 * first error ends the copy and is returned.
 */
#include "ssh/sftp/remote_copy.h"

#include "sftp/remote_tree.h"
#include "ssh/sftp/remote_file.h"
#include "ssh/sftp/sftp_call.h"

namespace ssh {

using sftp::Client;

lib::Result<void> TransferRun::copy(ChunkSource& source, ChunkSink& sink) {
  return copy_file(source, sink, meter, [this](std::uint64_t transferred) { progress(transferred); });
}

namespace {

lib::Result<std::uint64_t> copy_tree(TransferRun& run, const std::shared_ptr<SftpSession>& source,
                                     const std::string& path, CopyTarget& target) {
  auto tree = sftp_call<sftp::RemoteTree>(*source, [path](Client& c, Client::Done<sftp::RemoteTree> done) {
    sftp::collect_remote_tree(c, path, std::move(done));
  });
  if (!tree) return tree.error();
  // Set before the first event, so that even progress(0) carries the total.
  run.total = tree.value().total_bytes;
  run.progress(0);
  // Folders come before the files, so every file finds its parent and empty folders are copied
  // too.
  if (auto made = target.folders(tree.value().dirs); !made) return made.error();
  run.meter.start_tree();
  for (std::size_t i = 0; i < tree.value().files.size(); ++i) {
    const auto& [relative, remote] = tree.value().files[i];
    // The source opens first: one that cannot be read never reaches the target.
    auto reader = RemoteReader::open(source, remote);
    if (!reader) return reader.error();
    auto sink = target.file(relative, tree.value().file_permissions[i]);
    if (!sink) return sink.error();
    if (auto copied = run.copy(*reader.value(), *sink.value()); !copied) return copied.error();
  }
  return run.meter.transferred();
}

}  // namespace

lib::Result<std::uint64_t> copy_remote(TransferRun& run, const std::shared_ptr<SftpSession>& source,
                                       const std::string& path, CopyTarget& target) {
  // A failed stat is taken for a file: the open then says what is wrong.
  auto attrs = sftp_call<sftp::FileAttrs>(
      *source, [path](Client& c, Client::Done<sftp::FileAttrs> done) { c.stat(path, std::move(done)); });
  if (attrs && attrs.value().is_dir()) return copy_tree(run, source, path, target);
  // After a failed stat the total stays unset, and progress is reported without one.
  if (attrs) run.total = attrs.value().size;
  auto reader = RemoteReader::open(source, path);
  if (!reader) return reader.error();
  auto sink = target.file({}, attrs ? attrs.value().permissions : std::nullopt);
  if (!sink) return sink.error();
  if (auto copied = run.copy(*reader.value(), *sink.value()); !copied) return copied.error();
  return run.meter.transferred();
}

}  // namespace ssh
