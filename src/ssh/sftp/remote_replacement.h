#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ssh/sftp/copy_loop.h"
#include "ssh/sftp/remote_file.h"
#include "ssh/sftp/sftp_session.h"

namespace ssh {

// A remote file written under a temporary name beside `target` and renamed
// over it only when complete. Until then `target` is untouched, so a copy
// whose source is that very file (two saved hosts can reach one server)
// reads it whole before it is replaced, and a copy that fails leaves it as
// it was. An unfinished temporary file is removed by `abandon` or when the
// object goes; if the server has ended its session by then (the connection
// staying up), `left_behind` is given its path to remove it another way.
class RemoteReplacement final : public ChunkSink {
 public:
  // Whether the file at `temp` is gone.
  using LeftBehind = std::function<bool(const std::string& temp)>;

  static lib::Result<std::unique_ptr<RemoteReplacement>> create(std::shared_ptr<SftpSession> session,
                                                                std::string target,
                                                                std::optional<std::uint32_t> permissions,
                                                                LeftBehind left_behind = {});
  ~RemoteReplacement() override;

  lib::Result<void> write(std::string piece) override;
  lib::Result<void> finish() override;
  // The copy failed with `error`: the temporary file is removed, and when
  // it cannot be (a server that stopped answering), the error names it.
  lib::AppError abandon(const lib::AppError& error);

 private:
  // Removes the unfinished temporary file; whether it is gone.
  bool discard();

  RemoteReplacement(std::shared_ptr<SftpSession> session, std::unique_ptr<RemoteWriter> writer, std::string temp,
                    std::string target, LeftBehind left_behind)
      : session_(std::move(session)),
        writer_(std::move(writer)),
        temp_(std::move(temp)),
        target_(std::move(target)),
        left_behind_(std::move(left_behind)) {}

  std::shared_ptr<SftpSession> session_;
  std::unique_ptr<RemoteWriter> writer_;
  std::string temp_;
  std::string target_;
  LeftBehind left_behind_;
  bool replaced_ = false;
  bool discarded_ = false;
};

// A name for a temporary file beside `path` (".name.tolmo-<random>.tmp"),
// shortened where needed so that it fits a server's 255-byte name limit.
std::string temp_path_beside(const std::string& path);

}  // namespace ssh
