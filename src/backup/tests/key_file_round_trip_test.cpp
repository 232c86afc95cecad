// Export, import and the next start's apply on a machine without a Secret
// Service: the boot key travels from vault.key to vault.key.

#include "backup/apply_pending_import.h"
#include "backup/export_backup.h"
#include "backup/import_backup.h"
#include "backup_test_support.h"
#include "secret_store/vault.h"

namespace backup::testing {
namespace {

// The first data directory is filled and exported, then a second, empty one takes the import;
// neither side is given a passphrase.
TEST_F(BackupTest, SecretsComeBackThroughTheKeyFileWithoutASessionBus) {
  std::string key;
  // The bytes run from 0xc0 to 0xdf (0xc0 + 31), which is not valid UTF-8, so a step that treated
  // the key as text would show in the comparison below.
  for (int i = 0; i < 32; ++i) key.push_back(static_cast<char>(0xc0 + i));
  write_text(data() / "vault.key", key);
  secret_store::Vault vault;
  ASSERT_TRUE(vault.create_client("tolmo"));
  vault.get_client("tolmo").value()->insert("key:4:passphrase", secret_store::SecretBytes{'o', 'p', 'e', 'n'});
  // Sealing the snapshot under the same bytes as vault.key is what lets the stored secret be read
  // again once both files have moved.
  auto vault_key = secret_store::VaultKey::from_boot_key(bytes_of(key));
  ASSERT_TRUE(vault_key);
  ASSERT_TRUE(secret_store::commit_snapshot(vault, data() / "tolmo.vault", vault_key.value()));
  write_text(data() / "config.toml", "[ui]\n");
  write_text(data() / "tolmo.db", database_bytes());
  const fs::path file = work() / "backup.tolmo";
  ASSERT_TRUE(export_backup(file, std::nullopt, "0.7.5"));

  const lib::testing::TempDir target;
  lib::testing::ScopedEnv elsewhere("TOLMO_DATA_DIR", target.path().string());
  auto imported = import_backup(file, std::nullopt);
  ASSERT_TRUE(imported) << lib::to_string(imported.error());
  EXPECT_TRUE(imported.value().has_secrets);
  ASSERT_TRUE(apply_pending_import());
  // Comparing the whole set also fails on a leftover file, not just on a missing one.
  EXPECT_EQ(names_in(target.path()), (std::set<std::string>{"config.toml", "tolmo.db", "tolmo.vault", "vault.key"}));
  EXPECT_EQ(read_text(target.path() / "vault.key"), key);
  EXPECT_EQ(mode_of(target.path() / "vault.key"), 0600u);
  EXPECT_EQ(stored_secret(target.path(), "key:4:passphrase"), "open");
}

}  // namespace
}  // namespace backup::testing
