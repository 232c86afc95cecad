#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>

#include "lib/result.h"
#include "secret_store/secret_bytes.h"
#include "secret_store/vault.h"
#include "secret_store/vault_key.h"

// The snapshot file's bytes:
//   "TOLMOVLT"  format version (1 byte, now 1)  nonce (24 bytes)
//   sealed body: XChaCha20-Poly1305 with the vault key over the body, the
//   33 bytes before it authenticated as associated data, 16-byte tag last.
// The body, little-endian: client count (u32); per client its name (u32
// length, bytes) and record count (u32); per record its key and its value
// (u32 length, bytes each).
namespace secret_store {

inline constexpr std::uint8_t kSnapshotVersion = 1;

SecretBytes seal_snapshot(const std::map<std::string, VaultClient>& clients, const VaultKey& key);

// The clients in `file`. Fails (AppError::Crypto, the engine's text) on a
// file of another kind or version, a different key, or damaged bytes.
lib::Result<std::map<std::string, VaultClient>> unseal_snapshot(std::span<const std::uint8_t> file,
                                                                const VaultKey& key);

}  // namespace secret_store
