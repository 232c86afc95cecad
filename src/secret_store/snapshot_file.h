#pragma once

#include <filesystem>

#include "lib/result.h"
#include "secret_store/vault.h"
#include "secret_store/vault_key.h"

namespace secret_store {

// Points of a commit where a test may stop the process.
enum class CommitPoint { Created, Written, Renamed };
using CommitProbe = void (*)(CommitPoint);

// Reads the snapshot at `path` into `vault`. Fails (AppError::Crypto, the
// engine's text) when the file cannot be read or does not unseal.
lib::Result<void> load_snapshot(Vault& vault, const std::filesystem::path& path, const VaultKey& key);

// Writes every client of `vault` to `path`, sealed with `key`, as one whole
// file: a 0600 temporary file beside it, flushed, renamed over it, and the
// folder flushed. A crash at any point leaves the previous snapshot or the
// new one, never a part. Fails with the engine's text.
lib::Result<void> commit_snapshot(const Vault& vault, const std::filesystem::path& path, const VaultKey& key,
                                  CommitProbe probe = nullptr);

}  // namespace secret_store
