/*
 * Reads and writes the boot key as a raw file and reports every failure as AppError::Crypto.
 * Reading goes through one bounded buffer, which is wiped whether or not its length turns out
 * right. Writing creates the file exclusively, then fills, flushes and closes it, and unlinks it
 * if one of those later steps fails.
 */
#include "secure_store/legacy_key_file.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "lib/bounded_file.h"

namespace secure_store {
namespace {

lib::AppError failure(const char* step, const std::filesystem::path& path, int error) {
  return lib::AppError::Crypto{std::string(step) + " " + path.string() + ": " + std::strerror(error)};
}

lib::AppError read_failure(const lib::AppError& error) {
  const auto* io = error.get_if<lib::AppError::Io>();
  return lib::AppError::Crypto{io != nullptr ? lib::io_message(*io) : lib::to_string(error)};
}

// Reads at most `limit` bytes of a regular file, so that a huge file at
// that name costs nothing (its length is reported all the same) and a FIFO
// is not waited for.
lib::Result<std::vector<std::uint8_t>> read_small_file(const std::filesystem::path& path, std::size_t limit,
                                                       std::uintmax_t& size) {
  auto file = lib::open_regular_file(path, lib::Links::Follow);
  if (!file) return read_failure(file.error());
  size = file.value().size();
  // The one byte beyond the limit tells a 32-byte file from a longer one: of 100000 bytes, 33 are
  // read and the loop ends.
  std::vector<std::uint8_t> bytes(limit + 1);
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    auto n = lib::read_some(file.value(), bytes.data() + filled, bytes.size() - filled, path);
    if (!n) {
      // Earlier rounds may already have put key bytes here, and freeing the vector would not clear
      // them.
      sodium_memzero(bytes.data(), bytes.size());
      return read_failure(n.error());
    }
    if (n.value() == 0) break;
    filled += n.value();
  }
  bytes.resize(filled);
  return bytes;
}

lib::Result<void> write_whole(int fd, const std::filesystem::path& path, const BootKey& key) {
  std::size_t done = 0;
  while (done < BootKey::kSize) {
    const ssize_t n = ::write(fd, key.data() + done, BootKey::kSize - done);
    // A signal arrived before any byte was written, so the same range is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failure("write", path, errno);
    if (n == 0) return lib::AppError::Crypto{"write " + path.string() + ": failed to write whole buffer"};
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return failure("fsync", path, errno);
  return {};
}

}  // namespace

bool legacy_key_exists(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

lib::Result<BootKey> read_legacy_key(const std::filesystem::path& path) {
  std::uintmax_t size = 0;
  auto bytes = read_small_file(path, BootKey::kSize, size);
  if (!bytes) return bytes.error();
  std::vector<std::uint8_t>& content = bytes.value();
  if (content.size() != BootKey::kSize) {
    sodium_memzero(content.data(), content.size());
    // A longer file was cut at 33 bytes, so its length comes from the opened file's size; a
    // shorter one reports the bytes read.
    const auto length = content.size() > BootKey::kSize ? size : content.size();
    return lib::AppError::Crypto{"boot password at " + path.string() + " has wrong length " + std::to_string(length) +
                                 " (want 32)"};
  }
  BootKey key(content.data());
  sodium_memzero(content.data(), content.size());
  return key;
}

lib::Result<void> write_legacy_key(const std::filesystem::path& path, const BootKey& key) {
  // O_EXCL makes an existing name fail here, before the unlink below, which therefore only removes
  // a file created by this call.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return failure("create", path, errno);
  auto written = write_whole(fd, path, key);
  const int closed = ::close(fd);
  // A close error counts only if the write succeeded, so the first failure is the one reported.
  if (written && closed != 0) written = failure("fsync", path, errno);
  if (!written) ::unlink(path.c_str());
  return written;
}

}  // namespace secure_store
