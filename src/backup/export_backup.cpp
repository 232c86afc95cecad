/*
 * Gathers the data files and the boot key in memory, describes them in a manifest and writes
 * everything as one zip, sealed with age when a passphrase is given. The manifest is derived from
 * the collected entries, so collecting must be finished before the archive is built. The output
 * file is touched only once the complete result exists in memory. The entry list and the finished
 * plain archive can hold the key's text, so both are zeroed before the export returns.
 */
#include "backup/export_backup.h"

#include <sodium.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "age/age_file.h"
#include "backup/backup_files.h"
#include "backup/database_copy.h"
#include "backup/file_bytes.h"
#include "backup/manifest.h"
#include "backup/stored_zip.h"
#include "lib/data_dir.h"
#include "lib/temp_file.h"
#include "secure_store/boot_key.h"
#include "secure_store/legacy_key_file.h"
#include "secure_store/linux/keychain.h"

namespace backup {
namespace {

struct Entry {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

// Zeroes the entry list's bytes when it goes: it holds the boot key's text.
struct Entries {
  std::vector<Entry> list;
  Entries() = default;
  // Copying is off, so passing the list by value cannot spread the key's text.
  Entries(const Entries&) = delete;
  Entries& operator=(const Entries&) = delete;
  ~Entries() {
    for (auto& entry : list) sodium_memzero(entry.bytes.data(), entry.bytes.size());
  }
};

lib::Result<void> collect_data_files(const std::filesystem::path& dir, Entries& entries) {
  for (std::string_view name : DATA_FILES) {
    const std::filesystem::path path = dir / name;
    // A missing file is no error: it is left out of both the archive and the manifest.
    if (!has_metadata(path)) continue;
    // The database is copied through SQLite because its write-ahead log is not archived, and a
    // plain read could miss committed pages still in that log.
    auto bytes = name == DATABASE_NAME ? copy_database(path) : read_file_bytes(path);
    if (!bytes) return bytes.error();
    entries.list.push_back({std::string(name), std::move(bytes).value()});
  }
  return {};
}

// The keyring's key, else the legacy key file's; export never makes one.
std::optional<secure_store::BootKey> find_boot_key(const std::filesystem::path& dir) {
  auto loaded = secure_store::linux::keychain_load();
  // A keyring that fails and one that holds no key are treated alike: both fall through to the key
  // file.
  if (auto* found = std::get_if<std::optional<secure_store::BootKey>>(&loaded); found != nullptr && *found) {
    return **found;
  }
  auto file_key = secure_store::read_legacy_key(dir / "vault.key");
  if (!file_key) return std::nullopt;
  return file_key.value();
}

void add_boot_key(const std::filesystem::path& dir, Entries& entries) {
  auto key = find_boot_key(dir);
  // Without a key the export still succeeds, and manifest_of then leaves has_secrets false even
  // when the vault is included.
  if (!key) return;
  const lib::SecretString hex = secure_store::boot_key_hex(*key);
  entries.list.push_back({std::string(BOOT_KEY_NAME), std::vector<std::uint8_t>(hex.begin(), hex.end())});
}

Manifest manifest_of(const Entries& entries, std::string_view app_version) {
  Manifest manifest{MANIFEST_FORMAT, std::string(app_version), false, {}};
  bool vault = false;
  bool key = false;
  for (const auto& entry : entries.list) {
    manifest.files.push_back(entry.name);
    vault = vault || entry.name == VAULT_NAME;
    key = key || entry.name == BOOT_KEY_NAME;
  }
  manifest.has_secrets = vault && key;
  return manifest;
}

lib::Result<std::vector<std::uint8_t>> build_archive(const Entries& entries, std::string_view app_version) {
  const std::string manifest = manifest_json(manifest_of(entries, app_version));
  std::size_t names = MANIFEST_NAME.size();
  std::size_t contents = manifest.size();
  for (const auto& entry : entries.list) {
    names += entry.name.size();
    contents += entry.bytes.size();
  }
  // The size is worked out beforehand from the entry count, name lengths and content lengths, with
  // the manifest counted in all three. For config.toml, tolmo.db and boot-key.hex that gives 4
  // entries and 13 + 11 + 8 + 12 = 44 name bytes.
  StoredZip zip(std::chrono::system_clock::now(), StoredZip::archive_size(entries.list.size() + 1, names, contents));
  const auto* manifest_bytes = reinterpret_cast<const std::uint8_t*>(manifest.data());
  if (auto added = zip.add(MANIFEST_NAME, {manifest_bytes, manifest.size()}); !added) return added.error();
  for (const auto& entry : entries.list) {
    if (auto added = zip.add(entry.name, entry.bytes); !added) return added.error();
  }
  return std::move(zip).finish();
}

lib::Result<void> write_owner_only(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  auto file = lib::TempFile::create_beside(path, 0600);
  if (!file) return file.error();
  if (auto written = file.value().write_all(reinterpret_cast<const char*>(bytes.data()), bytes.size()); !written) {
    return written;
  }
  return file.value().commit();
}

}  // namespace

lib::Result<void> export_backup(const std::filesystem::path& path, const std::optional<std::string>& passphrase,
                                std::string_view app_version) {
  auto dir = lib::data_dir();
  if (!dir) return dir.error();
  Entries entries;
  if (auto collected = collect_data_files(dir.value(), entries); !collected) return collected;
  add_boot_key(dir.value(), entries);
  auto archive = build_archive(entries, app_version);
  if (!archive) return archive.error();
  if (!passphrase || passphrase->empty()) {
    // The result is held rather than returned at once, so the plain archive is zeroed whether or
    // not the write succeeded.
    auto written = write_owner_only(path, archive.value());
    sodium_memzero(archive.value().data(), archive.value().size());
    return written;
  }
  auto sealed = age::age_encrypt(archive.value(), *passphrase);
  // Zeroed before the result is checked, so a failed encryption does not leave the plain archive
  // in freed memory.
  sodium_memzero(archive.value().data(), archive.value().size());
  if (!sealed) return sealed.error();
  return write_owner_only(path, sealed.value());
}

}  // namespace backup
