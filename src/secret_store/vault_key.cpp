#include "secret_store/vault_key.h"

#include <sodium.h>

#include <string>

namespace secret_store {
namespace {

// The boot key is not used to seal directly: a subkey of its own keeps the
// snapshot's key apart from anything else the boot key may ever serve.
constexpr char kContext[crypto_kdf_CONTEXTBYTES + 1] = "tolmovlt";
constexpr std::uint64_t kSnapshotSubkey = 1;

}  // namespace

void VaultKey::Free::operator()(std::uint8_t* bytes) const { sodium_free(bytes); }

lib::Result<VaultKey> VaultKey::from_boot_key(std::span<const std::uint8_t> boot_key) {
  if (boot_key.size() != crypto_kdf_KEYBYTES) {
    return lib::AppError::Crypto{"key must be 32 bytes, got " + std::to_string(boot_key.size())};
  }
  if (sodium_init() < 0) return lib::AppError::Crypto{"the crypto library failed to start"};
  auto* bytes = static_cast<std::uint8_t*>(sodium_malloc(kSize));
  if (bytes == nullptr) return lib::AppError::Crypto{"no guarded memory for the key"};
  VaultKey key(bytes);
  crypto_kdf_derive_from_key(bytes, kSize, kSnapshotSubkey, kContext, boot_key.data());
  return key;
}

}  // namespace secret_store
