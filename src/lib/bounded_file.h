#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "lib/result.h"

namespace lib {

// Whether the last component of a path may be a symbolic link.
enum class Links { Follow, Refuse };

// A regular file open for reading, closed when it goes away.
class RegularFile {
 public:
  RegularFile(RegularFile&& other) noexcept : fd_(other.fd_), size_(other.size_), mode_(other.mode_) {
    other.fd_ = -1;
  }
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;
  RegularFile& operator=(RegularFile&&) = delete;
  ~RegularFile();

  int fd() const { return fd_; }
  // The size and the mode bits (st_mode) when it was opened.
  std::uintmax_t size() const { return size_; }
  std::uint32_t mode() const { return mode_; }

 private:
  friend Result<RegularFile> open_regular_file(const std::filesystem::path& path, Links links);
  RegularFile(int fd, std::uintmax_t size, std::uint32_t mode) : fd_(fd), size_(size), mode_(mode) {}

  int fd_;
  std::uintmax_t size_;
  std::uint32_t mode_;
};

// Opens a file without waiting (a FIFO at the name would otherwise block
// the reader for good) and keeps it only when it is a regular file, so a
// link to /dev/zero or a device is never read. With Links::Refuse a
// symbolic link at the name is refused too. Failures are AppError::Io
// "read {path}..." with the open's own error, "not a regular file" (EINVAL)
// or "a symbolic link, not a regular file" (ELOOP).
Result<RegularFile> open_regular_file(const std::filesystem::path& path, Links links);

// Reads up to `count` bytes, retrying on EINTR; 0 at the end of the file.
Result<std::size_t> read_some(const RegularFile& file, void* into, std::size_t count,
                              const std::filesystem::path& path);

// "read {path}: larger than {limit} bytes" (EFBIG).
AppError file_too_large(const std::filesystem::path& path, std::size_t limit);

// The whole content of a regular file of at most `limit` bytes (see
// open_regular_file), into any contiguous byte container, so that secrets
// can go straight into a wiping one.
template <class Bytes = std::string>
Result<Bytes> read_bounded_file(const std::filesystem::path& path, std::size_t limit, Links links) {
  auto file = open_regular_file(path, links);
  if (!file) return file.error();
  if (file.value().size() > limit) return file_too_large(path, limit);
  // The size may change while the file is read: one byte past the limit is
  // enough to see that it is too large.
  Bytes bytes(static_cast<std::size_t>(file.value().size()) + 1, 0);
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) {
      if (bytes.size() > limit) return file_too_large(path, limit);
      bytes.resize(std::min(limit + 1, bytes.size() * 2));
    }
    auto n = read_some(file.value(), bytes.data() + filled, bytes.size() - filled, path);
    if (!n) return n.error();
    if (n.value() == 0) break;
    filled += n.value();
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace lib
