#pragma once

#include <filesystem>

#include "lib/result.h"
#include "secure_store/vault_unlock.h"

namespace secure_store::linux {

// Decides where this launch's boot key comes from: the keyring, the legacy
// key file (migrated into the keyring), or a fresh key, which moves an
// existing snapshot aside because nothing can open it any more. Runs the
// whole decision on every call, logging each step on standard error, and
// holds the calling thread until the keyring has answered.
lib::Result<VaultUnlock> resolve_boot_key(const std::filesystem::path& legacy_key,
                                          const std::filesystem::path& snapshot);

}  // namespace secure_store::linux
