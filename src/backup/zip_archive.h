#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "lib/result.h"

struct zip;

namespace backup {

// A zip archive opened read-only over bytes in memory, which must outlive
// it. Checked for consistency when opened (the central directory against
// the local headers, and no name twice); entries are read through libzip, which checks each
// one's CRC at its end.
class ZipArchive {
 public:
  // Fails with AppError::Other "not a valid backup archive: {}".
  static lib::Result<ZipArchive> open(std::span<const std::uint8_t> bytes);

  ZipArchive(ZipArchive&& other) noexcept : archive_(other.archive_) { other.archive_ = nullptr; }
  ZipArchive& operator=(ZipArchive&&) = delete;
  ~ZipArchive();

  zip* get() const { return archive_; }

 private:
  explicit ZipArchive(zip* archive) : archive_(archive) {}
  zip* archive_;
};

}  // namespace backup
