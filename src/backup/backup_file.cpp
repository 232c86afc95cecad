#include "backup/backup_file.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "age/age_format.h"
#include "age/decryptor.h"
#include "lib/bounded_file.h"

namespace backup {
namespace {

// No archive of ours is larger: its entries are zip32.
constexpr std::uint64_t kArchiveLimit = 0xffffffffu;
// How much of the file is read, and of its plaintext written, at a time.
constexpr std::size_t kBlockSize = 4 * age::kSealedChunkSize;

constexpr std::string_view kZipEntry = "PK\x03\x04";
constexpr std::string_view kZipEmpty = "PK\x05\x06";  // an archive without entries

enum class Kind { Age, Zip };

bool starts_with(std::span<const std::uint8_t> head, std::string_view magic) {
  return head.size() >= magic.size() && std::equal(magic.begin(), magic.end(), head.begin());
}

lib::Result<Kind> kind_of(std::span<const std::uint8_t> head) {
  if (starts_with(head, age::kVersionLine)) return Kind::Age;
  if (starts_with(head, kZipEntry) || starts_with(head, kZipEmpty)) return Kind::Zip;
  return lib::AppError::Other{"not a valid backup archive: neither an age file nor a zip archive"};
}

// Reads from `offset` until `into` is full or the file ends.
lib::Result<std::size_t> read_at(const lib::RegularFile& file, std::span<std::uint8_t> into, off_t offset,
                                 const std::filesystem::path& path) {
  std::size_t filled = 0;
  while (filled < into.size()) {
    const ssize_t n = ::pread(file.fd(), into.data() + filled, into.size() - filled, offset + static_cast<off_t>(filled));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return lib::AppError::last_os_error("read " + path.string());
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  return filled;
}

// An unnamed file in `dir` (removed by the system when closed, even if the
// process dies) for a backup's plaintext.
lib::Result<int> unnamed_file(const std::filesystem::path& dir) {
  const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  if (errno != EOPNOTSUPP && errno != EISDIR) return lib::AppError::last_os_error("create a file in " + dir.string());
  // A file system without unnamed files: a named one, unlinked at once.
  std::string name = (dir / ".tolmo-import-XXXXXX").string();
  const int named = ::mkostemp(name.data(), O_CLOEXEC);
  if (named < 0) return lib::AppError::last_os_error("create a file in " + dir.string());
  ::unlink(name.c_str());
  return named;
}

// The plaintext of a decryption, gathered a block at a time and written to
// its file: the decryptor asks for room for each chunk and fills it before
// it asks again, so a full block is written out when the next room does
// not fit. The block is wiped when the spool goes: it held the backup.
class PlaintextSpool {
 public:
  explicit PlaintextSpool(int fd) : fd_(fd), block_(kBlockSize) {}
  PlaintextSpool(const PlaintextSpool&) = delete;
  PlaintextSpool& operator=(const PlaintextSpool&) = delete;
  ~PlaintextSpool() {
    sodium_memzero(block_.data(), block_.size());
    if (fd_ >= 0) ::close(fd_);
  }

  lib::Result<std::span<std::uint8_t>> room(std::size_t size) {
    if (size > block_.size()) return lib::AppError::Other{"a chunk larger than the spool's block"};
    if (used_ + size > block_.size()) {
      if (auto flushed = flush(); !flushed) return flushed.error();
    }
    total_ += size;
    if (total_ > kArchiveLimit) {
      return lib::AppError::Other{"the archive inside is larger than " + std::to_string(kArchiveLimit) + " bytes"};
    }
    const std::span<std::uint8_t> room = std::span(block_).subspan(used_, size);
    used_ += size;
    return room;
  }

  // Writes what is held and hands the file over, read from its start.
  lib::Result<int> release() {
    if (auto flushed = flush(); !flushed) return flushed.error();
    if (::lseek(fd_, 0, SEEK_SET) != 0) return lib::AppError::last_os_error("rewind the decrypted backup");
    return std::exchange(fd_, -1);
  }

 private:
  lib::Result<void> flush() {
    std::size_t done = 0;
    while (done < used_) {
      const ssize_t n = ::write(fd_, block_.data() + done, used_ - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return lib::AppError::last_os_error("write the decrypted backup");
      done += static_cast<std::size_t>(n);
    }
    sodium_memzero(block_.data(), used_);
    used_ = 0;
    return {};
  }

  int fd_;
  std::vector<std::uint8_t> block_;
  std::size_t used_ = 0;
  std::uint64_t total_ = 0;
};

lib::Result<ZipArchive> decrypt_to_spool(const lib::RegularFile& file, const std::filesystem::path& path,
                                         const std::string& passphrase, const std::filesystem::path& spool_dir) {
  auto spool_fd = unnamed_file(spool_dir);
  if (!spool_fd) return spool_fd.error();
  PlaintextSpool spool(spool_fd.value());
  age::Decryptor decryptor(passphrase, [&spool](std::size_t size) { return spool.room(size); });
  std::vector<std::uint8_t> block(kBlockSize);
  for (off_t offset = 0;;) {
    auto n = read_at(file, block, offset, path);
    if (!n) return n.error();
    if (n.value() == 0) break;
    if (auto written = decryptor.write(std::span(block).first(n.value())); !written) return written.error();
    offset += static_cast<off_t>(n.value());
  }
  if (auto finished = decryptor.finish(); !finished) return finished.error();
  auto plaintext = spool.release();
  if (!plaintext) return plaintext.error();
  return ZipArchive::open_file(plaintext.value());
}

lib::Result<ZipArchive> open_in_place(const lib::RegularFile& file, const std::filesystem::path& path) {
  if (file.size() > kArchiveLimit) return lib::file_too_large(path, kArchiveLimit);
  const int fd = ::fcntl(file.fd(), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return lib::AppError::last_os_error("read " + path.string());
  return ZipArchive::open_file(fd);
}

}  // namespace

lib::Result<OpenedBackup> open_backup_file(const std::filesystem::path& path,
                                           const std::optional<std::string>& passphrase,
                                           const std::filesystem::path& spool_dir) {
  auto file = lib::open_regular_file(path, lib::Links::Follow);
  if (!file) return file.error();
  std::array<std::uint8_t, age::kVersionLine.size()> head{};
  auto got = read_at(file.value(), head, 0, path);
  if (!got) return got.error();
  auto kind = kind_of(std::span(head).first(got.value()));
  if (!kind) return kind.error();
  if (kind.value() == Kind::Zip) {
    auto archive = open_in_place(file.value(), path);
    if (!archive) return archive.error();
    return OpenedBackup{std::move(archive).value(), false};
  }
  if (!passphrase || passphrase->empty()) return lib::AppError::Other{"BACKUP_ENCRYPTED_NEEDS_PASSPHRASE"};
  auto archive = decrypt_to_spool(file.value(), path, *passphrase, spool_dir);
  if (!archive) return archive.error();
  return OpenedBackup{std::move(archive).value(), true};
}

}  // namespace backup
