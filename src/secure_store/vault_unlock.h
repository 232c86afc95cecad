#pragma once

#include <string>

#include "lib/result.h"
#include "lib/wiping_allocator.h"

namespace secure_store {

// The outcome of a boot-key resolution. `password` is the boot key as 64
// hexadecimal digits; it stays in the backend, never reaches JSON, and
// each copy is wiped from memory when it goes.
struct VaultUnlock {
  std::string snapshot_path;
  lib::SecretString password;
  bool was_quarantined = false;
};

// The boot key for this process, resolved once: a later call answers with
// the cached outcome, success or failure, and touches nothing. Blocks the
// calling thread while the keyring is asked, which may mean a prompt.
lib::Result<VaultUnlock> vault_unlock();

// As vault_unlock, but a cached failure is resolved again, so that a
// keyring prompt refused earlier can be approved now.
lib::Result<VaultUnlock> vault_unlock_retry();

}  // namespace secure_store
