#pragma once

#include <asio/any_io_executor.hpp>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "lib/result.h"
#include "lib/wiping_allocator.h"
#include "secret_store/secret_bytes.h"
#include "secret_store/vault.h"
#include "secret_store/vault_key.h"

namespace secret_store {

// The vault as it is once opened: where its snapshot lives, the key that
// seals it, and its records.
struct OpenVault {
  std::filesystem::path snapshot;
  VaultKey key;
  Vault vault;
};

// Every secret of the application, in one sealed snapshot file. Opened by
// the first operation of the process with the boot key and open from then
// on; a failed open leaves it closed and the next operation tries again.
//
// Operations run one at a time, in the order they arrive, each holding the
// vault from its open to its commit. Waiting takes no thread: a waiting
// operation is a queued callback. The open asks the keyring on a thread of
// its own, since that may wait for the user; the record work runs as a task
// on the executor.
class SecretStore : public std::enable_shared_from_this<SecretStore> {
 public:
  // Operations waiting behind the running one; more are refused.
  static constexpr std::size_t kMaxWaiting = 256;

  using Operation = std::function<void(lib::Result<OpenVault*>)>;

  explicit SecretStore(asio::any_io_executor executor) : executor_(std::move(executor)) {}

  // Runs `operation` with the open vault (or the failure to open it) once
  // the operations queued before it are done. The vault is the caller's
  // until `operation` returns.
  void ensure_loaded(Operation operation);

  // The value stored under `name`, or none.
  void get(std::string name, std::function<void(lib::Result<std::optional<SecretBytes>>)> done);
  // Stores `value` under `name` and commits the snapshot.
  void set(std::string name, SecretBytes value, std::function<void(lib::Result<void>)> done);
  // Removes `name` (an absent name too) and commits the snapshot.
  void remove(std::string name, std::function<void(lib::Result<void>)> done);

 private:
  void start(Operation operation);
  void open_then_run(Operation operation);
  void unlock_then_finish(Operation operation);
  void finish_open(lib::Result<lib::SecretString> boot_key_hex, std::string snapshot, Operation operation);
  void run_and_release(const Operation& operation, lib::Result<OpenVault*> vault);
  void release();

  asio::any_io_executor executor_;
  std::mutex mutex_;
  bool busy_ = false;
  std::deque<Operation> waiting_;
  // Filled by the first successful open, then never emptied. Touched only
  // by the operation that holds the vault.
  std::optional<OpenVault> open_;
};

}  // namespace secret_store
