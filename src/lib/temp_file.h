#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib/result.h"

namespace lib {

// Who made a temporary file of TempFile's, read from its name
// (".{target}.{pid}.{number}.tmp"), so one left by a writer that died can
// be told from one still being written.
struct TempFileName {
  std::string target;
  pid_t pid;
};
std::optional<TempFileName> parse_temp_file_name(std::string_view file_name);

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
