/*
 * Checks the key file, the vault paths and the hex form against real files in temporary
 * directories. Error texts are mostly compared in full, so a change of wording in the code breaks
 * these tests. Keys are filled with one repeated byte, which makes it plain whose key a file holds
 * after a second write.
 */
#include "secure_store/legacy_key_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "lib/tests/test_env.h"
#include "secure_store/boot_key.h"
#include "secure_store/key_paths.h"

namespace secure_store {
namespace {

std::string text(const lib::AppError& error) { return lib::to_string(error); }

BootKey filled(std::uint8_t value) {
  std::array<std::uint8_t, 32> bytes;
  bytes.fill(value);
  return BootKey(bytes.data());
}

// 33 is the shortest length that reaches the reader's extra byte. 100000 shows that the reported
// length is the file's size and not the 33 bytes read.
TEST(LegacyKeyFileTest, ReadsExactly32BytesAndNamesAnyOtherLength) {
  lib::testing::TempDir dir;
  const auto path = dir.path() / "vault.key";
  const struct {
    std::size_t length;
    bool ok;
  } cases[] = {{32, true}, {64, false}, {0, false}, {31, false}, {33, false}, {100000, false}};
  for (const auto& c : cases) {
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // it is read.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(c.length, 'k');
    auto key = read_legacy_key(path);
    if (c.ok) {
      ASSERT_TRUE(key);
      EXPECT_TRUE(key.value() == BootKey(reinterpret_cast<const std::uint8_t*>(std::string(32, 'k').data())));
      continue;
    }
    ASSERT_FALSE(key) << c.length;
    EXPECT_EQ(text(key.error()), "crypto error: boot password at " + path.string() + " has wrong length " +
                                     std::to_string(c.length) + " (want 32)");
  }
  auto missing = read_legacy_key(dir.path() / "none");
  ASSERT_FALSE(missing);
  EXPECT_EQ(text(missing.error()), "crypto error: read " + (dir.path() / "none").string() + ": No such file or directory");
}

// Neither waits on a FIFO nor reads a device behind a link.
TEST(LegacyKeyFileTest, AFifoOrADeviceIsNoKeyFile) {
  lib::testing::TempDir dir;
  const auto fifo = dir.path() / "vault.key";
  // With no writer, a plain blocking open for reading would hang here, so getting an error back at
  // all is part of the check.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto zero = dir.path() / "zero.key";
  std::filesystem::create_symlink("/dev/zero", zero);
  for (const auto& path : {fifo, zero}) {
    auto key = read_legacy_key(path);
    ASSERT_FALSE(key) << path;
    // rfind with position 0 tests for a prefix and leaves the end of the message open.
    EXPECT_EQ(text(key.error()).rfind("crypto error: read " + path.string() + ": not a regular file", 0), 0u)
        << text(key.error());
  }
}

TEST(LegacyKeyFileTest, IsCreatedNewWithMode0600AndNeverOverwritten) {
  lib::testing::TempDir dir;
  const auto path = dir.path() / "vault.key";
  // Under a mask of 077 even a file requested with 0666 would end up as 0600. Clearing the mask
  // exposes the mode really asked for; it is restored before an assertion can leave the test.
  const mode_t old_mask = ::umask(0);
  auto written = write_legacy_key(path, filled(7));
  ::umask(old_mask);
  ASSERT_TRUE(written);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_TRUE(read_legacy_key(path).value() == filled(7));

  // Another process created the file meanwhile: its key stays.
  auto again = write_legacy_key(path, filled(9));
  ASSERT_FALSE(again);
  EXPECT_EQ(text(again.error()), "crypto error: create " + path.string() + ": File exists");
  // Also shows that the failed call did not unlink the file it found.
  EXPECT_TRUE(read_legacy_key(path).value() == filled(7));
}

TEST(KeyPathsTest, PathsLieInTheDataDirectoryWhichIsCreated) {
  lib::testing::TempDir dir;
  const auto data = dir.path() / "a" / "b";
  lib::testing::ScopedEnv env("TOLMO_DATA_DIR", data.string());
  EXPECT_EQ(snapshot_path().value(), data / "tolmo.vault");
  EXPECT_EQ(legacy_key_path().value(), data / "vault.key");
  EXPECT_TRUE(std::filesystem::is_directory(data));

  const auto at = [](long long seconds) { return std::chrono::system_clock::time_point(std::chrono::seconds(seconds)); };
  EXPECT_EQ(quarantine_path(data / "tolmo.vault", at(1700000000)), data / "tolmo.vault.broken-1700000000");
  // Times before the epoch are clamped to 0, which keeps a minus sign out of the name.
  EXPECT_EQ(quarantine_path(data / "tolmo.vault", at(-5)), data / "tolmo.vault.broken-0");
  EXPECT_EQ(quarantine_path(data / "", at(3)), data / "tolmo.vault.broken-3");

  std::ofstream(dir.path() / "file") << "x";
  // A regular file stands where a parent directory is needed, so the data directory cannot be
  // created.
  lib::testing::ScopedEnv blocked("TOLMO_DATA_DIR", (dir.path() / "file" / "sub").string());
  auto refused = snapshot_path();
  ASSERT_FALSE(refused);
  // The path functions pass the error on as Io, unlike the key file's reader, which turns it into
  // Crypto.
  EXPECT_TRUE(refused.error().is<lib::AppError::Io>());
}

TEST(BootKeyTest, HexIsLowercaseHighNibbleFirst) {
  std::array<std::uint8_t, 32> bytes{};
  bytes[0] = 0xab;
  // 0x0c checks that a leading zero digit is kept; without it the text would be shorter than 64.
  bytes[1] = 0x0c;
  bytes[31] = 0xf0;
  const lib::SecretString hex = boot_key_hex(BootKey(bytes.data()));
  EXPECT_EQ(hex.size(), 64u);
  EXPECT_EQ(hex.substr(0, 4), "ab0c");
  // Digits 60 to 63 are bytes 30 and 31, here 0x00 and 0xf0.
  EXPECT_EQ(hex.substr(60), "00f0");
  EXPECT_FALSE(random_boot_key().value() == random_boot_key().value());
}

}  // namespace
}  // namespace secure_store
