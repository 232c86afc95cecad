#include "secret_store/snapshot_file.h"

#include "lib/bounded_file.h"
#include "lib/temp_file.h"
#include "secret_store/snapshot_format.h"

namespace secret_store {
namespace {

lib::AppError engine_error(const lib::AppError& error) {
  if (const auto* io = error.get_if<lib::AppError::Io>()) return lib::AppError::Crypto{lib::io_message(*io)};
  return error;
}

// Far above any real vault (10,000 secrets seal to about 4 MB).
constexpr std::size_t kSnapshotLimit = std::size_t{256} << 20;

// The snapshot is only ever put in place by a rename, so anything but a
// regular file at its name is not one.
lib::Result<SecretBytes> read_whole(const std::filesystem::path& path) {
  auto bytes = lib::read_bounded_file<SecretBytes>(path, kSnapshotLimit, lib::Links::Refuse);
  if (!bytes) return engine_error(bytes.error());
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
