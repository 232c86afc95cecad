#pragma once

#include <filesystem>

#include "lib/result.h"
#include "secure_store/boot_key.h"

// vault.key: the boot key as 32 raw bytes, for machines whose keyring could
// not take it.
namespace secure_store {

// True when the file's metadata can be read (a symbolic link is followed).
bool legacy_key_exists(const std::filesystem::path& path);

// The key in the file. Failures (AppError::Crypto): "read {path}: {error}",
// "boot password at {path} has wrong length {n} (want 32)".
lib::Result<BootKey> read_legacy_key(const std::filesystem::path& path);

// Creates the file new (never over an existing one) with mode 0600, writes
// the whole key and flushes it to stable storage. Failures
// (AppError::Crypto): "create {path}: {error}", "write {path}: {error}",
// "fsync {path}: {error}"; a file this call created and could not complete
// is removed again, so that no short key file is read at the next start.
lib::Result<void> write_legacy_key(const std::filesystem::path& path, const BootKey& key);

}  // namespace secure_store
