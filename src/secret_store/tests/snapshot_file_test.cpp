/*
 * Exercises snapshot commits and loads on real files in temporary folders, then the hex decoder
 * and the vault's client states. Helpers build a vault with the single client "tolmo" from plain
 * strings and turn it back into strings, so that whole record sets can be compared. Error texts
 * are mostly matched in full, so rewording a message means changing these tests too.
 */
#include "secret_store/snapshot_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "lib/tests/test_env.h"
#include "secret_store/hex_key.h"
#include "secret_store/snapshot_format.h"

namespace secret_store {
namespace {

SecretBytes bytes_of(std::string_view text) { return SecretBytes(text.begin(), text.end()); }

// Only the first byte takes `fill`; the other 31 are zero. Different fills therefore give
// different boot keys, and the same fill gives the same one at commit and at load.
VaultKey key_from(std::uint8_t fill) {
  const std::array<std::uint8_t, 32> boot{fill};
  return VaultKey::from_boot_key(boot).value();
}

Vault vault_with(const std::map<std::string, std::string>& records) {
  Vault vault;
  EXPECT_TRUE(vault.create_client("tolmo"));
  VaultClient* client = vault.get_client("tolmo").value();
  for (const auto& [name, value] : records) client->insert(name, bytes_of(value));
  return vault;
}

// load_client has to come first, because get_client refuses a snapshot's client that has not been
// loaded. It also changes the vault, which is why the parameter is not const.
std::map<std::string, std::string> records_of(Vault& vault) {
  std::map<std::string, std::string> out;
  EXPECT_TRUE(vault.load_client("tolmo"));
  for (const auto& [name, value] : vault.get_client("tolmo").value()->records()) {
    out[name] = std::string(value.begin(), value.end());
  }
  return out;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates first, so a shorter case leaves no tail of the one before it.
void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string error_text(const lib::AppError& error) { return lib::to_string(error); }

TEST(SnapshotFileTest, RecordsSurviveACommitAndALoadExactly) {
  lib::testing::TempDir dir;
  const auto path = dir.path() / "tolmo.vault";
  // Names that differ only by a zero must stay apart, and an empty value must come back as a
  // record. The explicit length 4 keeps the NUL bytes, where a plain literal would end at the
  // first one.
  const std::map<std::string, std::string> records = {
      {"host:7:password", "pw"},
      {"host:07:password", "other"},
      {"empty", ""},
      {"bytes", std::string("\xff\xfe\x00\x80", 4)},
      {std::string("n\0ul", 4), "x"},
  };
  ASSERT_TRUE(commit_snapshot(vault_with(records), path, key_from(1)));
  Vault loaded;
  ASSERT_TRUE(load_snapshot(loaded, path, key_from(1)));
  EXPECT_TRUE(records_of(loaded) == records) << "the records read back differ";
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask drops the file type bits, leaving the permissions alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(read_file(path).find("pw"), std::string::npos) << "the snapshot holds a secret in the clear";
}

TEST(SnapshotFileTest, AFileThatDoesNotUnsealIsRefusedWithWhatIsWrong) {
  lib::testing::TempDir dir;
  const auto path = dir.path() / "tolmo.vault";
  ASSERT_TRUE(commit_snapshot(vault_with({{"a", "b"}}), path, key_from(1)));
  const std::string good = read_file(path);
  // Inverts the lowest bit of one byte in a copy, the smallest damage possible; `good` stays
  // intact for the other cases.
  auto flipped = [&](std::size_t at) {
    std::string bytes = good;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    return bytes;
  };
  const std::string unsealed = "the snapshot does not open with this key (a different key or a damaged file)";
  // Offsets follow the file layout: 0 to 7 the magic, 8 the version, 9 to 32 the nonce, then the
  // sealed body. This file has 33 + 27 + 16 = 76 bytes, so 12 lies in the nonce, 40 in the body
  // and 75 in the tag. Cut to 75 bytes it is still above the 49-byte minimum, so it fails at
  // decryption and not as another kind of file.
  const struct {
    const char* what;
    std::string bytes;
    std::uint8_t key;
    std::string error;
  } cases[] = {
      {"another key", good, 2, unsealed},
      {"a byte of the nonce", flipped(12), 1, unsealed},
      {"a byte of the body", flipped(40), 1, unsealed},
      {"the tag's last byte", flipped(good.size() - 1), 1, unsealed},
      {"cut short", good.substr(0, good.size() - 1), 1, unsealed},
      {"a later version", [&] { std::string b = good; b[8] = 2; return b; }(), 1,
       "snapshot format version 2 is not supported"},
      {"another kind of file", flipped(0), 1, "the file is not a vault snapshot"},
      {"an empty file", "", 1, "the file is not a vault snapshot"},
  };
  for (const auto& c : cases) {
    write_file(path, c.bytes);
    Vault vault;
    auto loaded = load_snapshot(vault, path, key_from(c.key));
    ASSERT_FALSE(loaded) << c.what;
    EXPECT_EQ(error_text(loaded.error()), "crypto error: " + c.error) << c.what;
  }
  Vault vault;
  // A read failure is reported as a crypto error too, carrying the text of the I/O error.
  auto missing = load_snapshot(vault, dir.path() / "absent", key_from(1));
  ASSERT_FALSE(missing);
  EXPECT_EQ(error_text(missing.error()),
            "crypto error: read " + (dir.path() / "absent").string() + ": No such file or directory");
}

// Only a snapshot put in place by a commit is read: a FIFO is not waited
// for, and neither a link nor /dev/zero behind one is followed.
TEST(SnapshotFileTest, AFifoOrALinkAtTheNameIsRefusedAtOnce) {
  lib::testing::TempDir dir;
  const auto fifo = dir.path() / "fifo.vault";
  // Nothing ever opens this FIFO for writing, so a plain blocking open for reading would hang the
  // test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto link = dir.path() / "zero.vault";
  std::filesystem::create_symlink("/dev/zero", link);
  const std::pair<std::filesystem::path, std::string> cases[] = {
      {fifo, "not a regular file"}, {link, "a symbolic link, not a regular file"}};
  for (const auto& [path, why] : cases) {
    Vault vault;
    auto loaded = load_snapshot(vault, path, key_from(1));
    ASSERT_FALSE(loaded) << path;
    // rfind with position 0 matches only at the start, so the message may go on after the reason.
    EXPECT_EQ(error_text(loaded.error()).rfind("crypto error: read " + path.string() + ": " + why, 0), 0u)
        << error_text(loaded.error());
  }
}

// The child process is killed at the given point of its commit; what it
// committed before must still open, and nothing half-written may show.
CommitPoint kill_point;
// A probe is a bare function pointer and carries no state, so the point to die at comes from the
// global. SIGKILL cannot be caught: no destructor or exit handler tidies up in the child, just as
// in a real crash.
void kill_at_point(CommitPoint point) {
  if (point == kill_point) ::raise(SIGKILL);
}

TEST(SnapshotFileTest, AProcessKilledDuringACommitLeavesASnapshotThatOpens) {
  const std::map<std::string, std::string> before = {{"host:1:password", "one"}, {"key:2:private", "two"}};
  std::map<std::string, std::string> after = before;
  after["host:3:password"] = "three";
  // The rename is the dividing line. Killed before it, the path still holds the earlier records,
  // or nothing on a first commit; killed after it, the new ones.
  const struct {
    CommitPoint point;
    bool first_commit;
    std::optional<std::map<std::string, std::string>> expected;  // none: no snapshot
  } cases[] = {
      {CommitPoint::Created, false, before},  {CommitPoint::Written, false, before},
      {CommitPoint::Renamed, false, after},   {CommitPoint::Created, true, std::nullopt},
      {CommitPoint::Written, true, std::nullopt}, {CommitPoint::Renamed, true, after},
  };
  for (const auto& c : cases) {
    lib::testing::TempDir dir;
    const auto path = dir.path() / "tolmo.vault";
    if (!c.first_commit) {
      ASSERT_TRUE(commit_snapshot(vault_with(before), path, key_from(1)));
    }
    // Set before the fork, since the child gets a copy of the parent's memory as it is at that
    // moment.
    kill_point = c.point;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      (void)commit_snapshot(vault_with(after), path, key_from(1), kill_at_point);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Had the probe not fired, the child would have exited with 0, and the checks below would
    // prove nothing about a crash.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child was not killed";
    if (!c.expected) {
      EXPECT_FALSE(std::filesystem::exists(path)) << "a half-written first snapshot is visible";
      continue;
    }
    Vault loaded;
    ASSERT_TRUE(load_snapshot(loaded, path, key_from(1))) << "the snapshot left by the kill does not open";
    EXPECT_TRUE(records_of(loaded) == *c.expected) << "killed at point " << static_cast<int>(c.point);
  }
}

TEST(SnapshotFileTest, ACommitThatCannotReplaceTheFileFailsAndLeavesNoTemporaryFile) {
  lib::testing::TempDir dir;
  const auto path = dir.path() / "tolmo.vault";
  // A file cannot be renamed over a directory, so the commit gets as far as its last step and
  // fails there.
  std::filesystem::create_directory(path);
  auto committed = commit_snapshot(vault_with({{"a", "b"}}), path, key_from(1));
  ASSERT_FALSE(committed);
  EXPECT_TRUE(error_text(committed.error()).starts_with("crypto error: rename ")) << error_text(committed.error());
  // The one entry left is the directory made above; a temporary file left behind would make it
  // two.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(HexKeyTest, DecodesEitherCaseAndNamesTheFirstBadCharacter) {
  // Positions count from 0 and the first bad digit is the one named: "zz00" reports 0, "0g"
  // reports 1. Empty text is valid and decodes to no bytes.
  const struct {
    std::string hex;
    std::optional<std::string> bytes;
    std::string error;
  } cases[] = {
      {"00ff7fA0", std::string("\x00\xff\x7f\xa0", 4), ""},
      {"", std::string(), ""},
      {"abc", std::nullopt, "Odd number of digits"},
      {"0g", std::nullopt, "Invalid character g at position 1"},
      {"zz00", std::nullopt, "Invalid character z at position 0"},
  };
  for (const auto& c : cases) {
    auto decoded = decode_hex(c.hex);
    if (c.bytes) {
      ASSERT_TRUE(decoded) << c.hex;
      EXPECT_EQ(std::string(decoded.value().begin(), decoded.value().end()), *c.bytes);
    } else {
      ASSERT_FALSE(decoded) << c.hex;
      EXPECT_EQ(error_text(decoded.error()), "crypto error: " + c.error);
    }
  }
}

TEST(VaultTest, ClientsLoadOnlyFromASnapshotAndAreCreatedOnce) {
  Vault fresh;
  EXPECT_EQ(error_text(fresh.load_client("tolmo").error()), "crypto error: no snapshot loaded");
  EXPECT_EQ(error_text(fresh.get_client("tolmo").error()), "crypto error: client tolmo is not loaded");
  // A created client counts as loaded at once; creating it again must fail and not empty it.
  ASSERT_TRUE(fresh.create_client("tolmo"));
  EXPECT_EQ(error_text(fresh.create_client("tolmo").error()), "crypto error: client tolmo already exists");
  Vault other;
  // An empty snapshot is still a snapshot, so the error changes from none loaded to no such
  // client.
  other.adopt_snapshot({});
  EXPECT_EQ(error_text(other.load_client("tolmo").error()), "crypto error: the snapshot holds no client tolmo");
}

}  // namespace
}  // namespace secret_store
