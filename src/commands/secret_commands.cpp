/*
 * Answers the vault unlock command and the commands that get, set and remove secrets. Those three
 * hand the store a callback that owns the reply function, so the handler can return before the
 * store has answered. The unlock command instead runs to its end on the window's lane and replies
 * with its return value.
 */
#include <sodium.h>

#include "commands/async_params.h"
#include "commands/command_handlers.h"
#include "commands/command_params.h"
#include "wire/replies/vault_unlock.h"
#include "secure_store/vault_unlock.h"

namespace commands {
namespace {

// A value as the page reads it: one number per byte, or null.
Reply secret_reply(const lib::Result<std::optional<secret_store::SecretBytes>>& value) {
  if (!value) return error_reply(value.error());
  lib::JsonWriter out;
  // An empty optional is a success with null, so the page can tell it from an error.
  if (!value.value()) {
    out.null();
  } else {
    out.begin_array();
    // Bytes 7 and 255 become [7,255].
    for (std::uint8_t byte : *value.value()) out.value(byte);
    out.end_array();
  }
  return {true, out.take()};
}

}  // namespace

// The boot key's own text stays here: the page learns only where the
// snapshot is and whether it had to be moved aside.
Reply handle_get_vault_unlock(const CommandCall&) {
  auto unlock = secure_store::vault_unlock();
  if (!unlock) return error_reply(unlock.error());
  return make_reply(lib::Result(wire::VaultUnlock{unlock.value().snapshot_path, unlock.value().was_quarantined}));
}

void handle_secret_get(const CommandCall& call, ReplySender reply) {
  with_async_params(
      call, reply,
      [](ReplySender reply, const std::shared_ptr<secret_store::SecretStore>& secrets, std::string key) {
        // The key moves into the store call and the reply into the callback, because the answer
        // may come after these locals are gone.
        secrets->get(std::move(key), [reply = std::move(reply)](auto value) { reply(secret_reply(value)); });
      },
      State<&AppState::secrets>{"secrets"}, Arg<std::string>{"key"});
}

void handle_secret_set(const CommandCall& call, ReplySender reply) {
  with_async_params(
      call, reply,
      [](ReplySender reply, const std::shared_ptr<secret_store::SecretStore>& secrets, std::string key,
         std::vector<std::uint8_t> value) {
        secret_store::SecretBytes bytes(value.begin(), value.end());
        // bytes now holds its own copy. The plain vector is overwritten before it is freed,
        // because freeing alone would leave the secret in memory; unlike a plain memset,
        // sodium_memzero is not optimised away.
        sodium_memzero(value.data(), value.size());
        secrets->set(std::move(key), std::move(bytes),
                     [reply = std::move(reply)](const lib::Result<void>& done) { reply(make_reply(done)); });
      },
      State<&AppState::secrets>{"secrets"}, Arg<std::string>{"key"}, Arg<std::vector<std::uint8_t>>{"value"});
}

void handle_secret_remove(const CommandCall& call, ReplySender reply) {
  with_async_params(
      call, reply,
      [](ReplySender reply, const std::shared_ptr<secret_store::SecretStore>& secrets, std::string key) {
        // The callback passes on the store's success or error and carries no value.
        secrets->remove(std::move(key),
                        [reply = std::move(reply)](const lib::Result<void>& done) { reply(make_reply(done)); });
      },
      State<&AppState::secrets>{"secrets"}, Arg<std::string>{"key"});
}

}  // namespace commands
