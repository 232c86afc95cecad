/*
 * Writes a zip archive straight into one byte buffer. Each add appends a local header and the
 * content and remembers a CentralRecord; finish then writes the directory from those records,
 * followed by the end record. The offsets in the directory are positions in that buffer, so
 * nothing else may be inserted before them.
 */
#include "backup/stored_zip.h"

#include <zlib.h>

#include <ctime>
#include <limits>

namespace backup {
namespace {

constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndOfCentral = 0x06054b50;
constexpr std::uint16_t kVersionNeeded = 10;  // stored entries, no folders
// Made by Unix (3) with version 3.0, so readers take the mode from the
// external attributes.
constexpr std::uint16_t kVersionMadeBy = (3 << 8) | 30;
constexpr std::uint32_t kRegularFileMode = 0100644;
constexpr std::uint64_t kZip32Limit = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kEndSize = 22;

// Zip numbers are little-endian whatever the machine: 0x1234 is written as 34 12.
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, static_cast<std::uint16_t>(v));
  put16(out, static_cast<std::uint16_t>(v >> 16));
}

void put_name(std::vector<std::uint8_t>& out, std::string_view name) { out.insert(out.end(), name.begin(), name.end()); }

std::uint32_t crc_of(std::span<const std::uint8_t> content) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes at most a uInt per call.
  for (std::size_t at = 0; at < content.size();) {
    const std::size_t n = std::min<std::size_t>(content.size() - at, std::numeric_limits<uInt>::max());
    crc = crc32(crc, content.data() + at, static_cast<uInt>(n));
    at += n;
  }
  return static_cast<std::uint32_t>(crc);
}

}  // namespace

// Two entries with 24 name bytes and 100 content bytes in total take 2 * 76 + 48 + 100 + 22 = 322
// bytes.
std::size_t StoredZip::archive_size(std::size_t entries, std::size_t name_bytes, std::size_t content_bytes) {
  // Each name is written twice: in its local header and in the directory.
  return entries * (kLocalHeaderSize + kCentralHeaderSize) + 2 * name_bytes + content_bytes + kEndSize;
}

StoredZip::StoredZip(std::chrono::system_clock::time_point modified, std::size_t expected_bytes) {
  out_.reserve(expected_bytes);
  const std::time_t seconds = std::chrono::system_clock::to_time_t(modified);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  // MS-DOS dates start in 1980.
  if (utc.tm_year < 80) utc = std::tm{0, 0, 0, 1, 0, 80, 0, 0, 0, 0, nullptr};
  // Hours, minutes and two-second steps share 16 bits, so odd seconds round down: 13:45:31 gives
  // 26624 + 1440 + 15 = 28079.
  dos_time_ = static_cast<std::uint16_t>((utc.tm_hour << 11) | (utc.tm_min << 5) | (utc.tm_sec / 2));
  // The year counts from 1980 and the month from 1, while tm_mon counts from 0: 5 March 2024 gives
  // 22528 + 96 + 5 = 22629.
  dos_date_ = static_cast<std::uint16_t>(((utc.tm_year - 80) << 9) | ((utc.tm_mon + 1) << 5) | utc.tm_mday);
}

lib::Result<void> StoredZip::add(std::string_view name, std::span<const std::uint8_t> content) {
  auto refuse = [&](const std::string& why) { return lib::AppError::Other{"zip " + std::string(name) + ": " + why}; };
  // The comparison includes the limit itself, because 0xffffffff in a size or offset field is the
  // sign for zip64.
  if (content.size() >= kZip32Limit) return refuse("entry reaches 4 GiB, which needs zip64");
  if (out_.size() >= kZip32Limit) return refuse("archive reaches 4 GiB, which needs zip64");
  if (entries_.size() >= 0xffff) return refuse("too many entries without zip64");
  // The offset is taken before anything is appended, so it points at this entry's local header.
  CentralRecord record{std::string(name), crc_of(content), static_cast<std::uint32_t>(content.size()),
                       static_cast<std::uint32_t>(out_.size())};
  // Checksum and sizes are known up front, so they stand in the header and no data descriptor has
  // to follow the content.
  put32(out_, kLocalHeader);
  put16(out_, kVersionNeeded);
  put16(out_, 0);  // flags
  put16(out_, 0);  // method: stored
  put16(out_, dos_time_);
  put16(out_, dos_date_);
  put32(out_, record.crc);
  put32(out_, record.size);  // compressed
  put32(out_, record.size);  // uncompressed
  put16(out_, static_cast<std::uint16_t>(name.size()));
  put16(out_, 0);  // extra field
  put_name(out_, name);
  out_.insert(out_.end(), content.begin(), content.end());
  entries_.push_back(std::move(record));
  return {};
}

// Callable only on an rvalue, as in std::move(zip).finish(), because it gives the buffer away and
// leaves the object spent.
lib::Result<std::vector<std::uint8_t>> StoredZip::finish() && {
  if (out_.size() >= kZip32Limit) return lib::AppError::Other{"finish zip: archive reaches 4 GiB, which needs zip64"};
  const auto directory_offset = static_cast<std::uint32_t>(out_.size());
  for (const auto& entry : entries_) {
    put32(out_, kCentralHeader);
    put16(out_, kVersionMadeBy);
    put16(out_, kVersionNeeded);
    put16(out_, 0);  // flags
    put16(out_, 0);  // method: stored
    put16(out_, dos_time_);
    put16(out_, dos_date_);
    put32(out_, entry.crc);
    put32(out_, entry.size);
    put32(out_, entry.size);
    put16(out_, static_cast<std::uint16_t>(entry.name.size()));
    put16(out_, 0);  // extra field
    put16(out_, 0);  // comment
    put16(out_, 0);  // disk
    put16(out_, 0);  // internal attributes
    // The Unix mode occupies the upper 16 bits: 0100644 is 0x81A4, so the field holds 0x81A40000.
    put32(out_, kRegularFileMode << 16);
    put32(out_, entry.offset);
    put_name(out_, entry.name);
  }
  // Checked again because the directory just written may itself have pushed the archive past the
  // limit.
  if (out_.size() >= kZip32Limit) return lib::AppError::Other{"finish zip: archive reaches 4 GiB, which needs zip64"};
  const auto directory_size = static_cast<std::uint32_t>(out_.size() - directory_offset);
  put32(out_, kEndOfCentral);
  put16(out_, 0);  // this disk
  put16(out_, 0);  // disk of the central directory
  put16(out_, static_cast<std::uint16_t>(entries_.size()));
  put16(out_, static_cast<std::uint16_t>(entries_.size()));
  put32(out_, directory_size);
  put32(out_, directory_offset);
  put16(out_, 0);  // comment
  // A member is not moved implicitly on return; without std::move the whole archive would be
  // copied.
  return std::move(out_);
}

}  // namespace backup
