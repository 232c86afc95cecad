#pragma once

#include <cstdint>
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
// reads it whole before it is replaced. An unfinished temporary file is
// removed when the object goes.
class RemoteReplacement final : public ChunkSink {
 public:
  static lib::Result<std::unique_ptr<RemoteReplacement>> create(std::shared_ptr<SftpSession> session,
                                                                std::string target,
                                                                std::optional<std::uint32_t> permissions);
  ~RemoteReplacement() override;

  lib::Result<void> write(std::string piece) override;
  lib::Result<void> finish() override;

 private:
  RemoteReplacement(std::shared_ptr<SftpSession> session, std::unique_ptr<RemoteWriter> writer, std::string temp,
                    std::string target)
      : session_(std::move(session)), writer_(std::move(writer)), temp_(std::move(temp)), target_(std::move(target)) {}

  std::shared_ptr<SftpSession> session_;
  std::unique_ptr<RemoteWriter> writer_;
  std::string temp_;
  std::string target_;
  bool replaced_ = false;
};

}  // namespace ssh
