#include "secure_store/linux/resolve_boot_key.h"

#include <chrono>
#include <system_error>

#include "lib/diagnostic_log.h"
#include "secure_store/boot_key.h"
#include "secure_store/key_paths.h"
#include "secure_store/legacy_key_file.h"
#include "secure_store/linux/keychain.h"

namespace secure_store::linux {
namespace {

VaultUnlock unlock_with(const std::filesystem::path& snapshot, const BootKey& key, bool quarantined) {
  return VaultUnlock{snapshot.string(), boot_key_hex(key), quarantined};
}

void log(const std::string& line) { lib::log_line("[secure_store] " + line); }

// Removes the legacy key file once the keyring holds the same key.
void delete_redundant_file(const std::filesystem::path& legacy_key) {
  std::error_code error;
  if (std::filesystem::remove(legacy_key, error)) {
    log("cleaned up stale legacy boot-key file " + legacy_key.string());
  } else {
    log("keychain holds boot key but legacy " + legacy_key.string() + " could not be deleted: " + error.message());
  }
}

// Moves the file's key into the keyring; the file goes only once it is there.
void migrate_into_keyring(const std::filesystem::path& legacy_key, const BootKey& key) {
  auto stored = keychain_store(key);
  if (auto* failed = std::get_if<SecureStoreError>(&stored)) {
    log("could not migrate boot key from file to keychain (" + to_string(*failed) + "); leaving file in place");
    return;
  }
  std::error_code error;
  if (std::filesystem::remove(legacy_key, error)) {
    log("migrated boot key from " + legacy_key.string() + " to platform keychain");
  } else {
    log("migrated boot key to keychain but failed to delete " + legacy_key.string() + ": " + error.message());
  }
}

// The keyring has a key and a legacy key file exists beside it. The file is
// deleted only when it holds that same key. A different key in the file was
// written later, while the keyring could not be reached, and sealed every
// secret entered since: it is used and replaces the keyring's.
BootKey reconcile_with_file(const std::filesystem::path& legacy_key, const BootKey& keyring_key) {
  auto file_key = read_legacy_key(legacy_key);
  if (!file_key) {
    log("keychain holds boot key; legacy " + legacy_key.string() + " left in place: " +
        to_string(file_key.error()));
    return keyring_key;
  }
  if (file_key.value() == keyring_key) {
    delete_redundant_file(legacy_key);
    return keyring_key;
  }
  migrate_into_keyring(legacy_key, file_key.value());
  return file_key.value();
}

// A key that reaches neither the keyring nor the file is never used.
lib::Result<BootKey> store_fresh_key(const std::filesystem::path& legacy_key) {
  auto key = random_boot_key();
  if (!key) return key;
  auto stored = keychain_store(key.value());
  if (std::holds_alternative<std::monostate>(stored)) {
    log("generated fresh boot key, stored in platform keychain");
    return key;
  }
  log("could not store fresh boot key in keychain (" + to_string(std::get<SecureStoreError>(stored)) +
      "); writing to " + legacy_key.string());
  if (auto written = write_legacy_key(legacy_key, key.value()); !written) return written.error();
  return key;
}

lib::Result<bool> quarantine_if_present(const std::filesystem::path& snapshot) {
  std::error_code error;
  if (!std::filesystem::exists(snapshot, error)) return false;
  const std::filesystem::path target = quarantine_path(snapshot, std::chrono::system_clock::now());
  lib::log_line("[vault] fresh boot password but snapshot exists; quarantining " + snapshot.string() + " → " +
                target.string() + " (old secrets are unrecoverable)");
  std::filesystem::rename(snapshot, target, error);
  if (error) return lib::AppError::Crypto{"rename orphan snapshot to " + target.string() + ": " + error.message()};
  return true;
}

constexpr const char* kRefusal =
    "platform keychain refused access; not generating a fresh boot key to avoid quarantining the existing "
    "snapshot \u2014 relaunch and approve the keychain prompt";

}  // namespace

lib::Result<VaultUnlock> resolve_boot_key(const std::filesystem::path& legacy_key,
                                          const std::filesystem::path& snapshot) {
  auto loaded = keychain_load();
  bool refused = false;
  if (auto* found = std::get_if<std::optional<BootKey>>(&loaded); found != nullptr && found->has_value()) {
    if (!legacy_key_exists(legacy_key)) return unlock_with(snapshot, **found, false);
    return unlock_with(snapshot, reconcile_with_file(legacy_key, **found), false);
  }
  if (auto* failed = std::get_if<SecureStoreError>(&loaded)) {
    if (failed->kind == SecureStoreError::Kind::Backend) {
      log("backend error on load (" + failed->message + "); falling back to legacy file");
      refused = true;
    } else {
      log("backend unavailable (" + failed->message + "); using legacy file");
    }
  }
  if (legacy_key_exists(legacy_key)) {
    auto file_key = read_legacy_key(legacy_key);
    if (!file_key) return file_key.error();
    migrate_into_keyring(legacy_key, file_key.value());
    return unlock_with(snapshot, file_key.value(), false);
  }
  if (refused) return lib::AppError::Crypto{kRefusal};
  auto fresh = store_fresh_key(legacy_key);
  if (!fresh) return fresh.error();
  auto quarantined = quarantine_if_present(snapshot);
  if (!quarantined) return quarantined.error();
  return unlock_with(snapshot, fresh.value(), quarantined.value());
}

}  // namespace secure_store::linux
