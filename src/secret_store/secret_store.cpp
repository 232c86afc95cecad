/*
 * Runs secret operations one at a time against a vault that is opened on first use and kept in
 * memory. An operation enters through ensure_loaded, which posts it to the executor or queues it;
 * start runs it on the open vault, or first sends it through a separate thread for the boot key
 * and back to the executor for the rest of the open. run_and_release then calls it and passes the
 * turn to the next in the queue. The mutex guards only `busy_` and the queue; `open_` is protected
 * by the turn itself.
 */
#include "secret_store/secret_store.h"

#include <asio/post.hpp>
#include <system_error>
#include <thread>

#include "secret_store/hex_key.h"
#include "secret_store/snapshot_file.h"
#include "secure_store/vault_unlock.h"

namespace secret_store {
namespace {

constexpr const char* kClient = "tolmo";

// Puts the step's name before the cause and makes it a Crypto error whatever its kind was; a cause
// that is already Crypto gives its bare message.
lib::AppError step_failed(const char* step, const lib::AppError& error) {
  const auto* crypto = error.get_if<lib::AppError::Crypto>();
  return lib::AppError::Crypto{std::string(step) + ": " + (crypto ? crypto->message : lib::to_string(error))};
}

// Steps 4 to 10 of an open: the boot key's bytes, the vault key, the
// snapshot if there is one, and the client, created and committed at once
// when the snapshot does not hold it.
lib::Result<OpenVault> open_vault(std::string_view boot_key_hex, std::filesystem::path snapshot) {
  auto bytes = decode_hex(boot_key_hex);
  if (!bytes) return step_failed("decode boot password", bytes.error());
  auto key = VaultKey::from_boot_key(bytes.value());
  if (!key) return step_failed("keyprovider", key.error());
  OpenVault open{std::move(snapshot), std::move(key).value(), Vault()};
  std::error_code ignored;
  if (std::filesystem::exists(open.snapshot, ignored)) {
    if (auto loaded = load_snapshot(open.vault, open.snapshot, open.key); !loaded) {
      return step_failed("load_snapshot", loaded.error());
    }
  }
  if (open.vault.load_client(kClient)) return open;
  if (auto created = open.vault.create_client(kClient); !created) return step_failed("create_client", created.error());
  if (auto committed = commit_snapshot(open.vault, open.snapshot, open.key); !committed) {
    return step_failed("initial commit", committed.error());
  }
  return open;
}

// A change, then the commit that makes it durable. A failed commit keeps
// the change in memory; the next successful commit writes it.
template <class Change>
lib::Result<void> change_and_commit(lib::Result<OpenVault*> vault, const char* change_step, Change change) {
  if (!vault) return vault.error();
  OpenVault& open = *vault.value();
  auto client = open.vault.get_client(kClient);
  if (!client) return step_failed("get_client", client.error());
  if (auto changed = change(*client.value()); !changed) return step_failed(change_step, changed.error());
  if (auto committed = commit_snapshot(open.vault, open.snapshot, open.key); !committed) {
    return step_failed("commit", committed.error());
  }
  return {};
}

}  // namespace

// Setting `busy_` under the lock makes one caller the holder of the turn. With the queue full,
// control leaves the lock and the operation runs at once on the caller's thread with an error; it
// must not release a turn it never held.
void SecretStore::ensure_loaded(Operation operation) {
  {
    const std::lock_guard lock(mutex_);
    if (busy_) {
      if (waiting_.size() < kMaxWaiting) {
        waiting_.push_back(std::move(operation));
        return;
      }
    } else {
      busy_ = true;
      // Released below, outside the lock.
      asio::post(executor_, [self = shared_from_this(), operation = std::move(operation)]() mutable {
        self->start(std::move(operation));
      });
      return;
    }
  }
  operation(lib::AppError::Other{"secret command not run: " + std::to_string(kMaxWaiting) +
                                 " secret commands are already waiting"});
}

void SecretStore::start(Operation operation) {
  // Only the operation holding the turn gets here, so `open_` is read without the lock. A failed
  // open leaves it empty, and the next operation tries again.
  if (open_) {
    run_and_release(operation, &*open_);
    return;
  }
  open_then_run(std::move(operation));
}

// The boot key may need the keyring and its prompt, so it is asked for on a
// thread that may wait, never on one of the executor's.
void SecretStore::open_then_run(Operation operation) {
  // Held through a shared pointer so that the operation is still here for the catch block when the
  // thread cannot be started; one moved into the lambda would be lost with it.
  auto shared = std::make_shared<Operation>(std::move(operation));
  try {
    std::thread([self = shared_from_this(), shared] { self->unlock_then_finish(std::move(*shared)); }).detach();
  } catch (const std::system_error& error) {
    run_and_release(*shared, lib::AppError::Other{std::string("start the keyring thread: ") + error.what()});
  }
}

// On the keyring thread; the rest of the open is a task on the executor.
void SecretStore::unlock_then_finish(Operation operation) {
  auto unlock = secure_store::vault_unlock_retry();
  lib::Result<lib::SecretString> hex = unlock ? lib::Result<lib::SecretString>(std::move(unlock.value().password))
                                              : lib::Result<lib::SecretString>(unlock.error());
  std::string snapshot = unlock ? unlock.value().snapshot_path : std::string();
  asio::post(executor_, [self = shared_from_this(), hex = std::move(hex), snapshot = std::move(snapshot),
                         operation = std::move(operation)]() mutable {
    self->finish_open(std::move(hex), std::move(snapshot), std::move(operation));
  });
}

void SecretStore::finish_open(lib::Result<lib::SecretString> boot_key_hex, std::string snapshot,
                              Operation operation) {
  if (!boot_key_hex) {
    run_and_release(operation, boot_key_hex.error());
    return;
  }
  auto opened = open_vault(boot_key_hex.value(), std::move(snapshot));
  if (!opened) {
    run_and_release(operation, opened.error());
    return;
  }
  // Stored before the operation runs, since the operation gets a pointer into `open_`.
  open_.emplace(std::move(opened).value());
  run_and_release(operation, &*open_);
}

void SecretStore::run_and_release(const Operation& operation, lib::Result<OpenVault*> vault) {
  // The turn is given up only after the operation returns, so no other operation touches the vault
  // while this one uses the pointer.
  operation(std::move(vault));
  release();
}

void SecretStore::release() {
  Operation next;
  {
    const std::lock_guard lock(mutex_);
    if (waiting_.empty()) {
      busy_ = false;
      return;
    }
    // `busy_` stays true while the turn passes on, so a caller arriving now joins the queue
    // instead of overtaking `next`.
    next = std::move(waiting_.front());
    waiting_.pop_front();
  }
  // Posting rather than calling start directly keeps a long queue from nesting one call inside
  // another.
  asio::post(executor_, [self = shared_from_this(), next = std::move(next)]() mutable { self->start(std::move(next)); });
}

void SecretStore::get(std::string name, std::function<void(lib::Result<std::optional<SecretBytes>>)> done) {
  ensure_loaded([name = std::move(name), done = std::move(done)](lib::Result<OpenVault*> vault) {
    if (!vault) return done(vault.error());
    auto client = vault.value()->vault.get_client(kClient);
    if (!client) return done(step_failed("get_client", client.error()));
    const SecretBytes* value = client.value()->get(name);
    // The caller gets a copy, because the stored value belongs to the vault and may change in a
    // later turn; a null lookup becomes nullopt rather than an error.
    done(value ? std::optional<SecretBytes>(*value) : std::nullopt);
  });
}

void SecretStore::set(std::string name, SecretBytes value, std::function<void(lib::Result<void>)> done) {
  ensure_loaded([name = std::move(name), value = std::move(value), done = std::move(done)](
                    lib::Result<OpenVault*> vault) mutable {
    done(change_and_commit(std::move(vault), "store.insert", [&](VaultClient& client) {
      // The value is moved out of the operation, so the operation is good for one run only.
      client.insert(name, std::move(value));
      return lib::Result<void>();
    }));
  });
}

void SecretStore::remove(std::string name, std::function<void(lib::Result<void>)> done) {
  ensure_loaded([name = std::move(name), done = std::move(done)](lib::Result<OpenVault*> vault) {
    done(change_and_commit(std::move(vault), "store.delete", [&](VaultClient& client) {
      // Whatever erase finds, the step counts as successful and a commit follows.
      client.erase(name);
      return lib::Result<void>();
    }));
  });
}

}  // namespace secret_store
