#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "lib/result.h"

struct zip;

namespace backup {

// A zip archive opened read-only, over bytes in memory (which must outlive
// it) or over a file. Checked for consistency when opened (the central directory against
// the local headers, and no name twice); entries are read through libzip, which checks each
// one's CRC at its end.
class ZipArchive {
 public:
  // Fails with AppError::Other "not a valid backup archive: {}".
  static lib::Result<ZipArchive> open(std::span<const std::uint8_t> bytes);
  // The same over an open, seekable file, read where its entries are and
  // never whole. Takes `fd` over in every case (it is closed with the
  // archive, or at once on failure).
  static lib::Result<ZipArchive> open_file(int fd);

  ZipArchive(ZipArchive&& other) noexcept : archive_(other.archive_) { other.archive_ = nullptr; }
  ZipArchive& operator=(ZipArchive&&) = delete;
  ~ZipArchive();

  zip* get() const { return archive_; }

 private:
  explicit ZipArchive(zip* archive) : archive_(archive) {}
  zip* archive_;
};

}  // namespace backup
