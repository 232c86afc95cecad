#include "secure_store/vault_unlock.h"

#include "vault_test_support.h"

// The unlock cache lives as long as the process, so this file holds one case.
namespace tolmo::testing {
namespace {

using secure_store::vault_unlock;
using secure_store::vault_unlock_retry;

std::string text_of(const lib::Result<secure_store::VaultUnlock>& unlock) {
  return unlock ? std::string("unlocked") : lib::to_string(unlock.error());
}

using UnlockCacheTest = VaultPeerTest;

// A refused keyring at start-up: the plain form keeps answering the first
// failure without asking again; only the retrying form asks, and once it
// succeeds both answer the same unlock.
TEST_F(UnlockCacheTest, AFailureStaysCachedUntilARetrySucceeds) {
  {
    // A data directory that cannot be created is not cached.
    write_bytes(data() / "file", "x");
    lib::testing::ScopedEnv blocked("TOLMO_DATA_DIR", (data() / "file" / "sub").string());
    EXPECT_TRUE(text_of(vault_unlock()).starts_with("io error: ")) << text_of(vault_unlock());
    EXPECT_TRUE(text_of(vault_unlock_retry()).starts_with("io error: "));
  }
  keyring_.store("key", item(), random_key_bytes());
  keyring_.lock();
  const std::string refused = text_of(vault_unlock());
  EXPECT_TRUE(refused.starts_with("crypto error: platform keychain refused access")) << refused;

  keyring_.restart_unlocked();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(text_of(vault_unlock()), refused) << "the plain form asked again";
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the plain form touched the keyring";
  EXPECT_FALSE(std::filesystem::exists(legacy()));

  auto retried = vault_unlock_retry();
  ASSERT_TRUE(retried) << text_of(retried);
  EXPECT_TRUE(retried.value().password == secure_store::boot_key_hex(as_key(*keyring_.lookup(item()))));
  auto cached = vault_unlock();
  ASSERT_TRUE(cached);
  EXPECT_TRUE(cached.value().password == retried.value().password);
  EXPECT_EQ(cached.value().snapshot_path, snapshot().string());
  EXPECT_FALSE(cached.value().was_quarantined);
}

}  // namespace
}  // namespace tolmo::testing
