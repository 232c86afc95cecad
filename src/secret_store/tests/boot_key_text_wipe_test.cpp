// Copies of the boot key's hexadecimal text are wiped when they go. Every
// block this process frees while the key travels from its key file through
// the unlock cache into the vault, and into a backup and out of it at the
// next start, is searched for the text just before it is released.

#include <gtest/gtest.h>
#include <malloc.h>
#include <string.h>

#include <atomic>
#include <cstdlib>

#include "backup/apply_pending_import.h"
#include "backup/export_backup.h"
#include "backup/import_backup.h"
#include "backup/tests/backup_test_support.h"
#include "commands/tests/dispatch_harness.h"
#include "lib/tests/test_env.h"

namespace {

// The text of the key 0x00, 0x01 … 0x1f, held outside every allocation.
constexpr char kKeyHex[] = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
constexpr std::size_t kKeyHexSize = sizeof kKeyHex - 1;

std::atomic<bool> watching{false};
std::atomic<int> blocks_with_key{0};

void inspect(void* block) {
  if (block == nullptr || !watching.load(std::memory_order_relaxed)) return;
  if (::memmem(block, ::malloc_usable_size(block), kKeyHex, kKeyHexSize) != nullptr) {
    blocks_with_key.fetch_add(1, std::memory_order_relaxed);
  }
}

}  // namespace

// The global deallocation functions, which every string, vector and object
// made with new goes back through; the default operator new takes its
// memory from malloc.
void operator delete(void* block) noexcept {
  inspect(block);
  std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
  inspect(block);
  std::free(block);
}

namespace {

namespace fs = std::filesystem;
using lib::testing::write_text;

TEST(BootKeyText, NoFreedBlockHoldsIt) {
  const lib::testing::TempDir work;
  // No Secret Service: the key comes from vault.key and goes back there.
  const lib::testing::ScopedEnv no_bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (work.path() / "no-bus").string());
  commands::testing::DispatchHarness harness;
  std::string key;
  for (int i = 0; i < 32; ++i) key.push_back(static_cast<char>(i));
  write_text(harness.data_dir() / "vault.key", key);
  backup::testing::write_tolmo_database(harness.data_dir() / "tolmo.db");
  const fs::path file = work.path() / "backup.tolmo";
  const lib::testing::TempDir restored;

  watching = true;
  const auto stored = harness.call("secret_set", R"({"key":"host:1:password","value":[104,105]})");
  const auto read = harness.call("secret_get", R"({"key":"host:1:password"})");
  auto exported = backup::export_backup(file, std::nullopt, "0.7.5");
  {
    const lib::testing::ScopedEnv elsewhere("TOLMO_DATA_DIR", restored.path().string());
    auto imported = backup::import_backup(file, std::nullopt);
    ASSERT_TRUE(imported) << lib::to_string(imported.error());
    ASSERT_TRUE(backup::apply_pending_import());
  }
  watching = false;

  ASSERT_TRUE(stored.ok) << stored.error();
  ASSERT_TRUE(read.ok) << read.error();
  EXPECT_EQ(read.value.dump(), "[104,105]");
  ASSERT_TRUE(exported) << lib::to_string(exported.error());
  EXPECT_EQ(lib::testing::read_text(restored.path() / "vault.key"), key) << "the key came back";
  EXPECT_EQ(blocks_with_key.load(), 0);
}

}  // namespace
