#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.h"

namespace backup {

// A zip archive built in memory from whole entries, each stored without
// compression, with flat names, the Unix mode 0100644 and one modification
// time (written as UTC), and no zip64 extension: an entry or archive that
// would need it is refused.
class StoredZip {
 public:
  // `expected_bytes`, when known (archive_size), lets the archive be
  // allocated once.
  explicit StoredZip(std::chrono::system_clock::time_point modified, std::size_t expected_bytes = 0);

  // The size of an archive of `entries` entries whose names and contents
  // add up to these many bytes.
  static std::size_t archive_size(std::size_t entries, std::size_t name_bytes, std::size_t content_bytes);

  // Fails with AppError::Other "zip {name}: {why}".
  lib::Result<void> add(std::string_view name, std::span<const std::uint8_t> content);

  // Appends the central directory and returns the whole archive. Fails with
  // AppError::Other "finish zip: {why}".
  lib::Result<std::vector<std::uint8_t>> finish() &&;

 private:
  struct CentralRecord {
    std::string name;
    std::uint32_t crc = 0;
    std::uint32_t size = 0;
    std::uint32_t offset = 0;
  };

  std::uint16_t dos_time_ = 0;
  std::uint16_t dos_date_ = 0;
  std::vector<std::uint8_t> out_;
  std::vector<CentralRecord> entries_;
};

}  // namespace backup
