/*
 * Checks which boot key resolve_boot_key settles on and what it leaves on disk, in the keyring and
 * on standard error. A table covers the combinations of keyring state, key file and snapshot; for
 * each row, arrange builds the starting state in a fresh directory, the call runs with standard
 * error captured, and the outcome is compared with the row. Further tests cover key files of a
 * wrong length and a keyring that goes away and comes back. The fixture's paths and keys are
 * members that the table test replaces for each row.
 */
#include "secure_store/linux/resolve_boot_key.h"

#include "secure_store/boot_key.h"
#include "vault_test_support.h"

namespace tolmo::testing {
namespace {

using secure_store::linux::resolve_boot_key;

// Refusing holds a key but is locked, so a load gives a backend error; Unavailable has no secret
// service to connect to.
enum class Keyring { Key, Nothing, Unavailable, Refusing };
enum class Legacy { Absent, SameKey, OtherKey };
enum class Expect { KeyringKey, FileKey, FreshKey, Refused };

// The first group of fields is the starting state, the rest is the expected outcome. quarantined
// means that the old snapshot was moved aside under another name, not deleted.
struct Row {
  const char* name;
  Keyring keyring;
  Legacy legacy;
  bool snapshot;
  Expect key;
  bool quarantined;
  bool file_after;             // vault.key still there
  bool keyring_holds_result;   // secret-tool reads the resolved key back
  std::vector<std::string> lines;  // in this order on standard error
};

const std::string kRefusal =
    "crypto error: platform keychain refused access; not generating a fresh boot key to avoid quarantining the "
    "existing snapshot \u2014 relaunch and approve the keychain prompt";

class ResolveBootKeyTest : public VaultPeerTest {
 protected:
  // Each row has a data directory, and so a keyring item, of its own.
  std::filesystem::path legacy() const { return row_dir_ / "vault.key"; }
  std::filesystem::path snapshot() const { return row_dir_ / "tolmo.vault"; }
  ItemAttributes item() const { return boot_key_item(row_dir_); }

  // The key has to be stored before the keyring is locked or stopped, because neither state would
  // accept it afterwards. OtherKey writes file_key_, which differs from anything in the keyring,
  // so the test can tell which source won.
  void arrange(const Row& row) {
    if (row.keyring == Keyring::Key || row.keyring == Keyring::Refusing) keyring_.store("key", item(), keyring_key_);
    if (row.legacy != Legacy::Absent) {
      write_bytes(legacy(), row.legacy == Legacy::SameKey ? keyring_key_ : file_key_);
    }
    if (row.snapshot) write_bytes(snapshot(), "old snapshot");
    if (row.keyring == Keyring::Refusing) keyring_.lock();
    if (row.keyring == Keyring::Unavailable) keyring_.stop_keyring();
  }

  // Only meaningful for KeyringKey and FileKey rows: a fresh key is random and cannot be known
  // beforehand, so the caller skips this check for it.
  std::string expected_key(const Row& row) const { return row.key == Expect::KeyringKey ? keyring_key_ : file_key_; }

  std::filesystem::path row_dir_ = data();
  std::string keyring_key_ = random_key_bytes();
  std::string file_key_ = random_key_bytes();
};

std::vector<std::filesystem::path> quarantined_in(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().filename().string().starts_with("tolmo.vault.broken-")) found.push_back(entry.path());
  }
  return found;
}

// Each search begins where the last match ended, so with the lines a, b the log "b a" fails at b.
// A missing line leaves the position alone and the lines after it are still checked. Other text
// between the lines is allowed.
void expect_lines_in_order(const std::string& log, const std::vector<std::string>& lines, const char* row) {
  std::size_t at = 0;
  for (const auto& line : lines) {
    const std::size_t found = log.find(line, at);
    EXPECT_NE(found, std::string::npos) << row << ": missing or out of order: " << line;
    if (found != std::string::npos) at = found + line.size();
  }
}

// Every row of the decision: what the keyring gives, whether vault.key and a
// snapshot exist; which key results, what is left on disk and in the keyring.
TEST_F(ResolveBootKeyTest, EveryRowOfTheDecisionTable) {
  const std::string tag = "[secure_store] ";
  // Where the file and the keyring hold different keys, the file's wins. A fresh key appears only
  // without a file and with a keyring that is empty or unavailable; a refusing keyring without a
  // file ends in an error, with or without a snapshot.
  const Row rows[] = {
      {"keyring key, no file", Keyring::Key, Legacy::Absent, true, Expect::KeyringKey, false, false, true, {}},
      {"keyring key, same key in file", Keyring::Key, Legacy::SameKey, false, Expect::KeyringKey, false, false, true,
       {tag + "cleaned up stale legacy boot-key file "}},
      {"keyring key, newer key in file", Keyring::Key, Legacy::OtherKey, true, Expect::FileKey, false, false, true,
       {tag + "migrated boot key from "}},
      {"nothing, file", Keyring::Nothing, Legacy::OtherKey, true, Expect::FileKey, false, false, true,
       {tag + "migrated boot key from "}},
      {"unavailable, file", Keyring::Unavailable, Legacy::OtherKey, false, Expect::FileKey, false, true, false,
       {tag + "backend unavailable (secret service connect: ",
        tag + "could not migrate boot key from file to keychain (secure store unavailable: "}},
      {"refusing, file", Keyring::Refusing, Legacy::OtherKey, true, Expect::FileKey, false, true, false,
       {tag + "backend error on load (unlock item: ",
        tag + "could not migrate boot key from file to keychain (secure store backend error: create_item: "}},
      {"refusing, no file, snapshot", Keyring::Refusing, Legacy::Absent, true, Expect::Refused, false, false, false,
       {tag + "backend error on load ("}},
      {"refusing, no file, no snapshot", Keyring::Refusing, Legacy::Absent, false, Expect::Refused, false, false,
       false, {tag + "backend error on load ("}},
      {"nothing, no file, no snapshot", Keyring::Nothing, Legacy::Absent, false, Expect::FreshKey, false, false, true,
       {tag + "generated fresh boot key, stored in platform keychain"}},
      {"nothing, no file, snapshot", Keyring::Nothing, Legacy::Absent, true, Expect::FreshKey, true, false, true,
       {tag + "generated fresh boot key, stored in platform keychain",
        "[vault] fresh boot password but snapshot exists; quarantining "}},
      {"unavailable, no file, snapshot", Keyring::Unavailable, Legacy::Absent, true, Expect::FreshKey, true, true,
       false,
       {tag + "backend unavailable (", tag + "could not store fresh boot key in keychain (secure store unavailable: ",
        "[vault] fresh boot password but snapshot exists; quarantining "}},
      {"unavailable, no file, no snapshot", Keyring::Unavailable, Legacy::Absent, false, Expect::FreshKey, false,
       true, false, {tag + "could not store fresh boot key in keychain ("}},
  };
  for (const Row& row : rows) {
    lib::testing::TempDir dir;
    // resolve_boot_key is given the two paths, but the keyring item is chosen by this variable, so
    // both must name the row's directory. Declared after dir, it is restored before the directory
    // is removed.
    lib::testing::ScopedEnv env("TOLMO_DATA_DIR", dir.path().string());
    row_dir_ = dir.path();
    keyring_key_ = random_key_bytes();
    file_key_ = random_key_bytes();
    arrange(row);
    ::testing::internal::CaptureStderr();
    auto resolved = resolve_boot_key(legacy(), snapshot());
    const std::string log = ::testing::internal::GetCapturedStderr();
    // Brought back before the assertions: the lookups below need a working keyring, and a failing
    // ASSERT leaves the test at once, which would hand a locked or stopped keyring to whatever
    // uses the session next.
    if (row.keyring == Keyring::Unavailable || row.keyring == Keyring::Refusing) keyring_.restart_unlocked();

    if (row.key == Expect::Refused) {
      ASSERT_FALSE(resolved) << row.name;
      EXPECT_EQ(lib::to_string(resolved.error()), kRefusal) << row.name;
      EXPECT_FALSE(std::filesystem::exists(legacy())) << row.name << ": a key file was created";
      EXPECT_EQ(std::filesystem::exists(snapshot()), row.snapshot) << row.name;
    } else {
      ASSERT_TRUE(resolved) << row.name << ": " << lib::to_string(resolved.error());
      const auto& unlock = resolved.value();
      EXPECT_EQ(unlock.snapshot_path, snapshot().string()) << row.name;
      EXPECT_EQ(unlock.was_quarantined, row.quarantined) << row.name;
      // The password is the 32-byte key written as hex, two characters for each byte.
      EXPECT_EQ(unlock.password.size(), 64u) << row.name;
      if (row.key != Expect::FreshKey) {
        EXPECT_TRUE(unlock.password == secure_store::boot_key_hex(as_key(expected_key(row))))
            << row.name << ": another key was resolved";
      }
      if (row.keyring_holds_result) {
        const auto stored = keyring_.lookup(item());
        EXPECT_TRUE(stored && secure_store::boot_key_hex(as_key(*stored)) == unlock.password)
            << row.name << ": the keyring does not hold the resolved key";
      }
      // Only a file that the call itself created is checked for its mode; in the FileKey rows
      // arrange wrote it.
      if (row.file_after && row.key == Expect::FreshKey) {
        EXPECT_EQ(mode_of(legacy()), 0600u) << row.name;
        EXPECT_TRUE(secure_store::boot_key_hex(as_key(read_bytes(legacy()))) == unlock.password)
            << row.name << ": the key file holds another key";
      }
      // Covers every row that yields a key, so no log line may contain its hex form.
      EXPECT_EQ(log.find(unlock.password), std::string::npos) << row.name << ": the key was logged";
    }
    EXPECT_EQ(std::filesystem::exists(legacy()), row.file_after) << row.name;
    const auto moved = quarantined_in(dir.path());
    EXPECT_EQ(moved.size(), row.quarantined ? 1u : 0u) << row.name;
    if (row.quarantined && moved.size() == 1) {
      EXPECT_EQ(read_bytes(moved[0]), "old snapshot") << row.name;
      EXPECT_FALSE(std::filesystem::exists(snapshot())) << row.name;
    } else if (row.key != Expect::Refused) {
      EXPECT_EQ(std::filesystem::exists(snapshot()), row.snapshot) << row.name << ": the snapshot was touched";
    }
    expect_lines_in_order(log, row.lines, row.name);
    // The ordered search passes trivially for an empty list, so silence has to be checked on its
    // own.
    if (row.lines.empty()) {
      EXPECT_EQ(log, "") << row.name;
    }
  }
}

TEST_F(ResolveBootKeyTest, AKeyFileOfAnotherLengthIsRefusedWithItsLength) {
  // 64 is the length of a key saved as hex instead of raw bytes. 0 shows that an empty file counts
  // as a damaged key and not as a missing one, which would lead to a fresh key.
  for (std::size_t length : {std::size_t(64), std::size_t(0)}) {
    write_bytes(legacy(), std::string(length, 'a'));
    auto resolved = resolve_boot_key(legacy(), snapshot());
    ASSERT_FALSE(resolved);
    EXPECT_EQ(lib::to_string(resolved.error()), "crypto error: boot password at " + legacy().string() +
                                                    " has wrong length " + std::to_string(length) + " (want 32)");
    EXPECT_TRUE(std::filesystem::exists(legacy()));
  }
}

// The keyring went away and came back: secrets entered meanwhile were
// sealed with the key in vault.key, which must win over the keyring's
// older key the next time the keyring answers.
TEST_F(ResolveBootKeyTest, AKeyWrittenWhileTheKeyringWasAwayReplacesTheKeyringsOlderKey) {
  keyring_.store("old key", item(), keyring_key_);
  keyring_.stop_keyring();
  // With a snapshot present, wrongly falling back to a fresh key would show up as a quarantine
  // below.
  write_bytes(snapshot(), "sealed with the file's key");
  write_bytes(legacy(), file_key_);
  // The keyring is stopped here, so the key can only come from the file, and the file has to
  // survive the call.
  auto away = resolve_boot_key(legacy(), snapshot());
  ASSERT_TRUE(away);
  keyring_.restart_unlocked();
  auto back = resolve_boot_key(legacy(), snapshot());
  ASSERT_TRUE(back);
  EXPECT_TRUE(back.value().password == away.value().password) << "the newer key was lost";
  EXPECT_TRUE(back.value().password == secure_store::boot_key_hex(as_key(file_key_)));
  EXPECT_TRUE(keyring_.lookup(item()) == file_key_) << "the keyring still holds the older key";
  EXPECT_FALSE(std::filesystem::exists(legacy()));
  EXPECT_FALSE(back.value().was_quarantined);
  // The file is gone by now, so this third call shows that the migrated key can be read from the
  // keyring alone.
  auto again = resolve_boot_key(legacy(), snapshot());
  ASSERT_TRUE(again);
  EXPECT_TRUE(again.value().password == back.value().password);
}

}  // namespace
}  // namespace tolmo::testing
