#include "secure_store/vault_unlock.h"

#include <mutex>
#include <optional>
#include <variant>

#include "secure_store/key_paths.h"
#include "secure_store/linux/resolve_boot_key.h"

namespace secure_store {
namespace {

// The process's one outcome: nothing yet, the unlock, or a failure message.
struct UnlockCache {
  std::mutex mutex;
  std::variant<std::monostate, VaultUnlock, std::string> outcome;
};

UnlockCache& cache() {
  static UnlockCache instance;
  return instance;
}

enum class OnFailure { Answer, ResolveAgain };

lib::Result<VaultUnlock> cached_unlock(OnFailure on_failure) {
  auto legacy = legacy_key_path();
  if (!legacy) return legacy.error();
  auto snapshot = snapshot_path();
  if (!snapshot) return snapshot.error();
  UnlockCache& slot = cache();
  // Held for the whole resolution, keyring prompt included: a concurrent
  // caller waits and then reads the outcome.
  const std::lock_guard lock(slot.mutex);
  if (const auto* unlocked = std::get_if<VaultUnlock>(&slot.outcome)) return *unlocked;
  if (const auto* failed = std::get_if<std::string>(&slot.outcome); failed && on_failure == OnFailure::Answer) {
    return lib::AppError::Crypto{*failed};
  }
  auto resolved = linux::resolve_boot_key(legacy.value(), snapshot.value());
  if (resolved) {
    slot.outcome = resolved.value();
  } else if (const auto* crypto = resolved.error().get_if<lib::AppError::Crypto>()) {
    slot.outcome = crypto->message;
  }
  return resolved;
}

}  // namespace

lib::Result<VaultUnlock> vault_unlock() { return cached_unlock(OnFailure::Answer); }

lib::Result<VaultUnlock> vault_unlock_retry() { return cached_unlock(OnFailure::ResolveAgain); }

}  // namespace secure_store
