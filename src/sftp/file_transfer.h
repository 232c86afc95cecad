#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "sftp/client.h"
#include "sftp/file_attrs.h"
#include "sftp/progress_meter.h"

namespace sftp {

// Requests one file transfer keeps in flight: enough to fill a long round trip.
inline constexpr int kTransferRequestsInFlight = 16;

// How a file transfer reports: `meter` counts the bytes (shared by all files
// of a tree) and `on_progress` hears the total whenever the meter says a
// report is due.
struct TransferProgress {
  std::shared_ptr<ProgressMeter> meter = std::make_shared<ProgressMeter>();
  std::function<void(std::uint64_t transferred)> on_progress = [](std::uint64_t) {};
};

struct DownloadFile {
  std::string remote;
  std::filesystem::path local;
  // What a STAT of `remote` said, if one was made: its permission bits are
  // kept (mode & 0777, at least 0600); without them the file gets 0600.
  std::optional<FileAttrs> remote_attrs;
};

// Copies a remote file to `local`. The bytes go to a temporary file beside
// `local` that replaces it only when everything succeeded: a failure leaves
// `local` as it was and removes the temporary file. Reads of
// TRANSFER_CHUNK_BYTES are pipelined and land in order; only the server's
// end-of-file status ends the file, a short or empty read continues at the
// offset it reached. `done` gets the byte count.
void download_file(Client& client, DownloadFile job, TransferProgress progress, Client::Done<std::uint64_t> done);

struct UploadFile {
  std::filesystem::path local;
  std::string remote;
};

// Copies a local file to `remote` (created or truncated, with the local
// permission bits, mode & 0777). Writes are pipelined in order; every WRITE
// status, the CLOSE and the local close are checked. `done` gets the byte count.
void upload_file(Client& client, UploadFile job, TransferProgress progress, Client::Done<std::uint64_t> done);

}  // namespace sftp
