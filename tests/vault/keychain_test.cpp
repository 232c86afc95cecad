/*
 * Runs keychain_store and keychain_load against a real keyring session and checks the results from
 * outside through the keyring's own lookup and count. The two functions take no directory: the
 * TOLMO_DATA_DIR variable decides which item they use, so the tests switch items by changing the
 * environment. The error cases break the keyring on purpose by storing a short secret, locking it
 * or stopping it, and compare the error text.
 */
#include "secure_store/linux/keychain.h"

#include "vault_test_support.h"

namespace tolmo::testing {
namespace {

using secure_store::SecureStoreError;
using secure_store::linux::keychain_load;
using secure_store::linux::keychain_store;

using KeychainTest = VaultPeerTest;

// Both a failed load and an empty keyring return nullopt, but a failed load also records a test
// failure, so a passing comparison with nullopt means that no key was stored.
std::optional<std::string> loaded_bytes() {
  auto loaded = keychain_load();
  if (auto* failed = std::get_if<SecureStoreError>(&loaded)) {
    ADD_FAILURE() << "load failed: " << secure_store::to_string(*failed);
    return std::nullopt;
  }
  const auto& key = std::get<0>(loaded);
  return key ? std::optional<std::string>(key_bytes(*key)) : std::nullopt;
}

std::string error_of(const secure_store::SecureStoreResult<std::optional<secure_store::BootKey>>& loaded) {
  auto* failed = std::get_if<SecureStoreError>(&loaded);
  return failed ? secure_store::to_string(*failed) : std::string("no error");
}

std::string error_of(const secure_store::SecureStoreResult<std::monostate>& stored) {
  auto* failed = std::get_if<SecureStoreError>(&stored);
  return failed ? secure_store::to_string(*failed) : std::string("no error");
}

TEST_F(KeychainTest, StoredKeyIsOneItemReadBackByTheServiceAndByLoad) {
  EXPECT_EQ(loaded_bytes(), std::nullopt) << "an empty keyring holds no key";
  const std::string first = random_key_bytes();
  const std::string second = random_key_bytes();
  ASSERT_EQ(error_of(keychain_store(as_key(first))), "no error");
  // Compared inside EXPECT_TRUE, because EXPECT_EQ would print the key bytes when they differ.
  EXPECT_TRUE(keyring_.lookup(item()) == first) << "secret-tool reads another secret";
  ASSERT_EQ(error_of(keychain_store(as_key(second))), "no error");
  EXPECT_TRUE(keyring_.lookup(item()) == second) << "the second store did not replace the key";
  EXPECT_TRUE(loaded_bytes() == second) << "load reads another key";
  EXPECT_EQ(keyring_.count(item()), 1);
  const auto listing = run_program({"secret-tool", "search", "--all", "data_dir", data().string()});
  EXPECT_NE(listing.out.find("label = Tolmo vault boot key"), std::string::npos);
}

// Each data directory has a key of its own; the default directory's item
// carries no data_dir, and storing it must not replace the others'.
TEST_F(KeychainTest, DataDirectoriesOnOneKeyringKeepSeparateKeys) {
  lib::testing::TempDir other;
  const int items_before = keyring_.count(boot_key_item());
  const std::string default_key = random_key_bytes();
  const std::string this_key = random_key_bytes();
  const std::string other_key = random_key_bytes();
  ASSERT_EQ(error_of(keychain_store(as_key(this_key))), "no error");
  {
    // The variable is unset only within this block; the fixture's own directory is in force again
    // afterwards, which the this_key check further down needs.
    lib::testing::ScopedEnv unset("TOLMO_DATA_DIR", std::nullopt);
    EXPECT_EQ(loaded_bytes(), std::nullopt) << "the default directory read another directory's key";
    ASSERT_EQ(error_of(keychain_store(as_key(default_key))), "no error");
  }
  {
    // Stored under the path with a slash at its end, and looked up below under the path without
    // it.
    lib::testing::ScopedEnv moved("TOLMO_DATA_DIR", other.path().string() + "/");
    ASSERT_EQ(error_of(keychain_store(as_key(other_key))), "no error");
  }
  EXPECT_TRUE(keyring_.lookup(item()) == this_key);
  EXPECT_TRUE(keyring_.lookup(boot_key_item(other.path())) == other_key) << "a trailing slash named another item";
  EXPECT_TRUE(loaded_bytes() == this_key);
  lib::testing::ScopedEnv unset("TOLMO_DATA_DIR", std::nullopt);
  EXPECT_TRUE(loaded_bytes() == default_key);
  // The default item's attributes name no data_dir, so a search by them also matches the items of
  // other directories. The three stores above therefore add three: this_key, default_key and
  // other_key. The earlier count allows for items already on the keyring.
  EXPECT_EQ(keyring_.count(boot_key_item()), items_before + 3) << "a store replaced another directory's item";
}

TEST_F(KeychainTest, AnItemThatIsNotAKeyOrCannotBeUnlockedFailsAsBackend) {
  keyring_.store("short", item(), std::string(16, 'x'));
  EXPECT_EQ(error_of(keychain_load()),
            "secure store backend error: secret service item has wrong length 16 (want 32)");
  // Replaces the short secret with one of the right length, so that the next failure comes from
  // the lock and not from the length check.
  keyring_.store("key", item(), random_key_bytes());
  keyring_.lock();
  const std::string locked = error_of(keychain_load());
  EXPECT_TRUE(locked.starts_with("secure store backend error: unlock item: ")) << locked;
  // The store still tries the item, and says what failed.
  const std::string refused = error_of(keychain_store(as_key(random_key_bytes())));
  EXPECT_TRUE(refused.starts_with("secure store backend error: create_item: ")) << refused;
}

TEST_F(KeychainTest, WithoutASecretServiceBothCallsAreUnavailable) {
  keyring_.stop_keyring();
  const std::string load = error_of(keychain_load());
  const std::string store = error_of(keychain_store(as_key(random_key_bytes())));
  EXPECT_TRUE(load.starts_with("secure store unavailable: secret service connect: ")) << load;
  EXPECT_TRUE(store.starts_with("secure store unavailable: secret service connect: ")) << store;
}

}  // namespace
}  // namespace tolmo::testing
