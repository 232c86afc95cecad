#pragma once

#include <optional>
#include <variant>

#include "secure_store/boot_key.h"
#include "secure_store/secure_store_error.h"

// The boot key's item in the desktop keyring, over the Secret Service.
// Label "Tolmo vault boot key"; attributes "service" = the application
// identifier and "account" = "vault-boot-key", and for a data directory
// chosen with TOLMO_DATA_DIR also "data_dir" = its absolute path, so that
// two data directories never share (or overwrite) one key. The default
// directory's item is the one without "data_dir".
//
// Both calls open their own bus connection and encrypted session, block the
// calling thread until the exchange is over (the keyring may prompt the
// user meanwhile) and must not run on a thread that drives asynchronous
// tasks. Neither logs anything.
namespace secure_store::linux {

// The key, or nothing when no item matches.
SecureStoreResult<std::optional<BootKey>> keychain_load();

// Stores `key` in this data directory's item: the existing one gets the new
// secret, or a new item is created in the default collection.
SecureStoreResult<std::monostate> keychain_store(const BootKey& key);

}  // namespace secure_store::linux
