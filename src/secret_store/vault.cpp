/*
 * Holds each client's records in memory and controls which clients can be reached. Clients come
 * from an adopted snapshot or are created here; those of a snapshot must pass load_client before
 * get_client hands them out.
 */
#include "secret_store/vault.h"

namespace secret_store {

// The pointer refers into the map: erasing the key ends it, and inserting under the same key
// changes what it shows.
const SecretBytes* VaultClient::get(const std::string& key) const {
  const auto found = records_.find(key);
  return found == records_.end() ? nullptr : &found->second;
}

void VaultClient::insert(const std::string& key, SecretBytes value) { records_[key] = std::move(value); }

void VaultClient::erase(const std::string& key) { records_.erase(key); }

void Vault::adopt_snapshot(std::map<std::string, VaultClient> clients) {
  clients_ = std::move(clients);
  // Set even for an empty map.
  has_snapshot_ = true;
}

lib::Result<void> Vault::load_client(const std::string& name) {
  if (!has_snapshot_) return lib::AppError::Crypto{"no snapshot loaded"};
  if (!clients_.contains(name)) return lib::AppError::Crypto{"the snapshot holds no client " + name};
  loaded_.insert(name);
  return {};
}

lib::Result<void> Vault::create_client(const std::string& name) {
  if (clients_.contains(name)) return lib::AppError::Crypto{"client " + name + " already exists"};
  clients_.emplace(name, VaultClient());
  loaded_.insert(name);
  return {};
}

lib::Result<VaultClient*> Vault::get_client(const std::string& name) {
  if (!loaded_.contains(name)) return lib::AppError::Crypto{"client " + name + " is not loaded"};
  return &clients_.at(name);
}

}  // namespace secret_store
