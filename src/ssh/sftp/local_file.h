#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "lib/temp_file.h"
#include "ssh/sftp/copy_loop.h"

namespace ssh {

// A regular local file read piece by piece. Links, devices and FIFOs are
// refused with "not a regular file".
class LocalFileSource final : public ChunkSource {
 public:
  static lib::Result<std::unique_ptr<LocalFileSource>> open(const std::filesystem::path& path);
  ~LocalFileSource() override;

  lib::Result<std::optional<std::string>> next() override;
  // The file's permission bits (mode & 0777).
  std::uint32_t permissions() const { return permissions_; }
  // The file's length when it was opened.
  std::uint64_t size() const { return size_; }

 private:
  LocalFileSource(int fd, std::filesystem::path path, std::uint32_t permissions, std::uint64_t size)
      : fd_(fd), path_(std::move(path)), permissions_(permissions), size_(size) {}

  int fd_;
  std::filesystem::path path_;
  std::uint32_t permissions_;
  std::uint64_t size_;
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
