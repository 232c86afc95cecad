#include "secret_store/snapshot_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "lib/temp_file.h"
#include "secret_store/snapshot_format.h"

namespace secret_store {
namespace {

lib::AppError engine_error(const lib::AppError& error) {
  if (const auto* io = error.get_if<lib::AppError::Io>()) return lib::AppError::Crypto{lib::io_message(*io)};
  return error;
}

lib::AppError read_failure(const std::filesystem::path& path, int error) {
  return lib::AppError::Crypto{"read " + path.string() + ": " + std::strerror(error)};
}

lib::Result<SecretBytes> read_whole(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return read_failure(path, errno);
  SecretBytes bytes;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
  std::uint8_t chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      return read_failure(path, error);
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  ::close(fd);
  return bytes;
}

void reach(CommitProbe probe, CommitPoint point) {
  if (probe != nullptr) probe(point);
}

}  // namespace

lib::Result<void> load_snapshot(Vault& vault, const std::filesystem::path& path, const VaultKey& key) {
  auto file = read_whole(path);
  if (!file) return file.error();
  auto clients = unseal_snapshot(file.value(), key);
  if (!clients) return clients.error();
  vault.adopt_snapshot(std::move(clients).value());
  return {};
}

lib::Result<void> commit_snapshot(const Vault& vault, const std::filesystem::path& path, const VaultKey& key,
                                  CommitProbe probe) {
  const SecretBytes sealed = seal_snapshot(vault.clients(), key);
  auto temp = lib::TempFile::create_beside(path, 0600);
  if (!temp) return engine_error(temp.error());
  reach(probe, CommitPoint::Created);
  if (auto written = temp.value().write_all(reinterpret_cast<const char*>(sealed.data()), sealed.size()); !written) {
    return engine_error(written.error());
  }
  reach(probe, CommitPoint::Written);
  if (auto committed = temp.value().commit(); !committed) return engine_error(committed.error());
  reach(probe, CommitPoint::Renamed);
  return {};
}

}  // namespace secret_store
