#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "lib/bounded_file.h"
#include "lib/temp_file.h"
#include "ssh/sftp/copy_loop.h"

namespace ssh {

// A regular local file read piece by piece. Links, devices and FIFOs are
// refused with "not a regular file".
class LocalFileSource final : public ChunkSource {
 public:
  static lib::Result<std::unique_ptr<LocalFileSource>> open(const std::filesystem::path& path);

  lib::Result<std::optional<std::string>> next() override;
  // The file's permission bits (mode & 0777).
  std::uint32_t permissions() const { return file_.mode() & 0777; }
  // The file's length when it was opened.
  std::uint64_t size() const { return file_.size(); }

 private:
  LocalFileSource(lib::RegularFile file, std::filesystem::path path)
      : file_(std::move(file)), path_(std::move(path)) {}

  lib::RegularFile file_;
  std::filesystem::path path_;
};

// A local file written under a temporary name beside `target`, which it
// replaces only when finished: a failed copy leaves `target` as it was and
// no temporary file behind.
class LocalFileSink final : public ChunkSink {
 public:
  // `permissions`: the source's bits, kept (at least owner read and
  // write); none gives 0600.
  static lib::Result<std::unique_ptr<LocalFileSink>> create(const std::filesystem::path& target,
                                                            std::optional<std::uint32_t> permissions);

  lib::Result<void> write(std::string piece) override;
  lib::Result<void> finish() override;

 private:
  explicit LocalFileSink(lib::TempFile file) : file_(std::move(file)) {}

  lib::TempFile file_;
};

}  // namespace ssh
