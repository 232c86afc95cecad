#pragma once

#include <sys/types.h>

#include <filesystem>

#include "lib/result.h"

namespace lib {

// A new file beside `target`, under a name of its own, that replaces `target`
// only when committed: a writer that dies half-way leaves `target` as it was.
// An uncommitted temporary file is removed when the object goes.
class TempFile {
 public:
  static Result<TempFile> create_beside(const std::filesystem::path& target, mode_t mode);

  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&&) = delete;
  ~TempFile();

  int fd() const { return fd_; }

  // Writes all of `bytes`, retrying interrupted and short writes.
  Result<void> write_all(const char* bytes, std::size_t size);

  // Flushes the content to disk and renames the file over the target.
  Result<void> commit();

 private:
  TempFile(int fd, std::filesystem::path path, std::filesystem::path target)
      : fd_(fd), path_(std::move(path)), target_(std::move(target)) {}

  int fd_;
  std::filesystem::path path_;
  std::filesystem::path target_;
};

}  // namespace lib
