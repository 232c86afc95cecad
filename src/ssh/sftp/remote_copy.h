#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sftp/progress_meter.h"
#include "ssh/sftp/copy_loop.h"
#include "ssh/sftp/sftp_session.h"
#include "ssh/sftp/transfer_report.h"

// Copying a remote file or tree somewhere else: to the local disk (a
// download) or to another session (a relay).
namespace ssh {

// Where a copy lands. A relative path names a file or folder below the
// target; the empty path, the target itself.
class CopyTarget {
 public:
  virtual ~CopyTarget() = default;
  virtual lib::Result<std::unique_ptr<ChunkSink>> file(const std::filesystem::path& relative,
                                                       std::optional<std::uint32_t> permissions) = 0;
  // Makes the target folder, then each folder below it.
  virtual lib::Result<void> folders(const std::vector<std::filesystem::path>& relatives) = 0;
};

// One transfer's running state: its events and its byte count.
struct TransferRun {
  TransferReport report;
  std::optional<std::uint64_t> total;
  sftp::ProgressMeter meter;

  void progress(std::uint64_t transferred) const { report.progress(transferred, total); }
  lib::Result<void> copy(ChunkSource& source, ChunkSink& sink);
};

// Copies `path` of `source`, a file or (by its stat) a whole tree, to `target`.
lib::Result<std::uint64_t> copy_remote(TransferRun& run, const std::shared_ptr<SftpSession>& source,
                                       const std::string& path, CopyTarget& target);

}  // namespace ssh
