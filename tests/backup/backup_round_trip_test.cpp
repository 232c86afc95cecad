// Export, import and the next start's apply with the boot key in a real
// keyring, and an encrypted export opened by the age CLI.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sstream>

#include "backup/apply_pending_import.h"
#include "commands/tests/dispatch_harness.h"
#include "keyring_session.h"
#include "lib/app_identifier.h"
#include "process/captured_run.h"
#include "backup/tests/backup_test_support.h"

namespace tolmo::testing {
namespace {

namespace fs = std::filesystem;
using backup::testing::run_ok;
using commands::testing::Answer;
using commands::testing::DispatchHarness;
using lib::testing::read_text;
using lib::testing::write_text;

constexpr const char* kPassphrase = "correct horse battery";

// These attributes must match the ones the vault stores its boot key under, or lookup finds
// nothing. data_dir keeps the items of two installations apart in the one shared keyring.
ItemAttributes item_of(const fs::path& data_dir) {
  return {{"service", lib::APP_IDENTIFIER}, {"account", "vault-boot-key"}, {"data_dir", data_dir.string()}};
}

void write_hosts(const fs::path& db_path) { backup::testing::write_tolmo_database(db_path, {"alpha", "beta", "gamma"}); }

class BackupRoundTrip : public ::testing::Test {
 protected:
  // The keyring is shared by the whole process, so a test hands it on running and unlocked. This
  // body runs before the members are destroyed.
  ~BackupRoundTrip() override { keyring_.reset(); }

  // The keyring first: the harness's data directory names its item.
  KeyringSession& keyring_ = KeyringSession::shared();
  DispatchHarness harness_;
  lib::testing::TempDir work_;

  fs::path source() const { return harness_.data_dir(); }

  // A used installation: hosts, a configuration and a stored password,
  // whose boot key the vault's first use put into the keyring.
  void populate() {
    write_hosts(source() / "tolmo.db");
    write_text(source() / "config.toml", "[theme]\nname = \"light\"\n");
    nlohmann::json bytes = nlohmann::json::array();
    // The command takes the secret as an array of byte values: "hunter2" begins 104, 117. Reading
    // through unsigned char keeps every value from 0 to 255.
    for (unsigned char c : std::string("hunter2")) bytes.push_back(c);
    const Answer stored = harness_.call("secret_set", nlohmann::json{{"key", "host:1:password"}, {"value", bytes}}.dump());
    ASSERT_TRUE(stored.ok) << stored.error();
    ASSERT_TRUE(keyring_.lookup(item_of(source()))) << "the key is in the keyring";
  }

  Answer export_to(const fs::path& file, const nlohmann::json& passphrase) {
    return harness_.call("export_backup", nlohmann::json{{"path", file.string()}, {"passphrase", passphrase}}.dump());
  }
};

TEST_F(BackupRoundTrip, HostsConfigAndSecretsComeBackThroughTheKeyring) {
  populate();
  const fs::path file = work_.path() / "all.tolmo";
  const Answer exported = export_to(file, kPassphrase);
  ASSERT_TRUE(exported.ok) << exported.error();
  EXPECT_TRUE(exported.value.is_null());

  // Another installation: its own data directory, so its own keyring item.
  const lib::testing::TempDir target;
  // From here on the harness's commands and apply_pending_import act on the target directory,
  // while source() still names the first one. Declared after `target`, it is undone before that
  // directory goes away.
  lib::testing::ScopedEnv elsewhere("TOLMO_DATA_DIR", target.path().string());
  // The passphrase is JSON so that null can be sent for none. The first call uses that and is
  // refused; the second shows that the refusal did not spoil the file or the target.
  const auto import = [&](const nlohmann::json& passphrase) {
    return harness_.call("import_backup", nlohmann::json{{"path", file.string()}, {"passphrase", passphrase}}.dump());
  };
  EXPECT_EQ(import(nullptr).error(), "BACKUP_ENCRYPTED_NEEDS_PASSPHRASE");
  const Answer imported = import(kPassphrase);
  ASSERT_TRUE(imported.ok) << imported.error();
  EXPECT_EQ(imported.value.dump(), R"({"encrypted":true,"has_secrets":true,"vault_without_key":false})");
  EXPECT_FALSE(keyring_.lookup(item_of(target.path()))) << "import changes nothing until the next start";

  ASSERT_TRUE(backup::apply_pending_import());
  // Two missing items would compare equal too, but populate() has already asserted that the
  // source's key exists, so equality means the target received it.
  EXPECT_EQ(keyring_.lookup(item_of(target.path())), keyring_.lookup(item_of(source())));
  // With a working keyring the boot key must go there and not into a file beside the data.
  EXPECT_FALSE(fs::exists(target.path() / "vault.key"));
  EXPECT_EQ(read_text(target.path() / "config.toml"), "[theme]\nname = \"light\"\n");
  EXPECT_EQ(run_ok("sqlite3", {(target.path() / "tolmo.db").string(), "SELECT label FROM ssh_hosts ORDER BY id;"}),
            "alpha\nbeta\ngamma\n");
  // Reads the password through the target's own vault, which works only if the vault and its boot
  // key arrived as a matching pair.
  EXPECT_EQ(backup::testing::stored_secret(target.path(), "host:1:password"), "hunter2");
}

TEST_F(BackupRoundTrip, TheAgeCliOpensAnEncryptedExport) {
  populate();
  const fs::path file = work_.path() / "sealed.tolmo";
  ASSERT_TRUE(export_to(file, kPassphrase).ok);
  const fs::path opened = work_.path() / "opened.zip";
  run_ok(TOLMO_PYTHON, {TOLMO_AGE_CLI, "decrypt", file.string(), opened.string(), kPassphrase});
  // -Z1 prints bare entry names in archive order, so this pins the order of the entries as well as
  // the set.
  EXPECT_EQ(run_ok("unzip", {"-Z1", opened.string()}),
            "manifest.json\nconfig.toml\ntolmo.db\ntolmo.vault\nboot-key.hex\n");
  EXPECT_EQ(run_ok("unzip", {"-p", opened.string(), "config.toml"}), read_text(source() / "config.toml"));
  // 64 hex digits are a 32-byte key; the exact size also rules out a trailing newline.
  EXPECT_EQ(run_ok("unzip", {"-p", opened.string(), "boot-key.hex"}).size(), 64u);
}

}  // namespace
}  // namespace tolmo::testing
