#pragma once

#include <map>
#include <set>
#include <string>

#include "lib/result.h"
#include "secret_store/secret_bytes.h"

namespace secret_store {

// One client's key-value store: names (exact bytes) to values.
class VaultClient {
 public:
  const SecretBytes* get(const std::string& key) const;
  // Replaces an earlier value, which is dropped.
  void insert(const std::string& key, SecretBytes value);
  // A key that is not there is no error.
  void erase(const std::string& key);

  const std::map<std::string, SecretBytes>& records() const { return records_; }

 private:
  std::map<std::string, SecretBytes> records_;
};

// The vault in memory: named clients, each with its own records. Failures
// carry the engine's own text in an AppError::Crypto.
class Vault {
 public:
  // Marks the clients read from a snapshot as such: only those can be loaded.
  void adopt_snapshot(std::map<std::string, VaultClient> clients);

  // A client of the loaded snapshot, made available to get_client.
  lib::Result<void> load_client(const std::string& name);
  lib::Result<void> create_client(const std::string& name);
  lib::Result<VaultClient*> get_client(const std::string& name);

  // Every client, as a commit writes them: those of the snapshot, loaded
  // or not, and the created ones.
  const std::map<std::string, VaultClient>& clients() const { return clients_; }

 private:
  bool has_snapshot_ = false;
  std::map<std::string, VaultClient> clients_;
  std::set<std::string> loaded_;
};

}  // namespace secret_store
