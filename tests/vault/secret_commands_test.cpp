// The secret commands through the dispatcher, with the boot key in a real
// keyring. The boot key's cache lives as long as the process; ctest runs
// each case in a process of its own.

#include <asio/post.hpp>
#include <future>

#include "commands/tests/dispatch_harness.h"
#include "vault_test_support.h"

namespace tolmo::testing {
namespace {

using commands::testing::Answer;
using commands::testing::DispatchHarness;

class SecretCommandsTest : public ::testing::Test {
 protected:
  ~SecretCommandsTest() override { keyring_.reset(); }

  // The keyring first: the harness's data directory names its item.
  KeyringSession& keyring_ = KeyringSession::shared();
  DispatchHarness harness_;

  Answer call(const std::string& name, const nlohmann::json& args) { return harness_.call(name, args.dump()); }
  Answer set(const std::string& key, const nlohmann::json& value) {
    return call("secret_set", {{"key", key}, {"value", value}});
  }
  Answer get(const std::string& key) { return call("secret_get", {{"key", key}}); }
  Answer remove(const std::string& key) { return call("secret_remove", {{"key", key}}); }
  std::filesystem::path snapshot() const { return harness_.data_dir() / "tolmo.vault"; }
};

nlohmann::json bytes_json(const std::string& bytes) {
  nlohmann::json array = nlohmann::json::array();
  for (unsigned char byte : bytes) array.push_back(byte);
  return array;
}

TEST_F(SecretCommandsTest, ValuesRoundTripAsBytesAndAbsentIsNullNotEmpty) {
  EXPECT_FALSE(std::filesystem::exists(snapshot()));
  const Answer never = get("host:1:password");
  ASSERT_TRUE(never.ok) << never.error();
  EXPECT_TRUE(never.value.is_null());
  EXPECT_TRUE(std::filesystem::exists(snapshot())) << "the first open writes the snapshot";

  const struct {
    const char* name;
    std::string bytes;
  } values[] = {
      {"app:hide-pin", ""},
      {"host:7:password", "h\xc3\xa9llo w\xc3\xb6rld"},
      {"key:3:private", std::string("\xff\xfe\x00\x80\xc0", 5)},
      {"host:07:password", "another"},
  };
  for (const auto& v : values) ASSERT_TRUE(set(v.name, bytes_json(v.bytes)).ok) << v.name;
  for (const auto& v : values) {
    const Answer answer = get(v.name);
    ASSERT_TRUE(answer.ok) << v.name;
    EXPECT_TRUE(answer.value.is_array()) << v.name;
    EXPECT_TRUE(answer.value == bytes_json(v.bytes)) << v.name << ": other bytes came back";
  }
  EXPECT_EQ(harness_.call("secret_get", R"({"key":"app:hide-pin"})").value.dump(), "[]");

  ASSERT_TRUE(set("host:7:password", bytes_json("new")).ok);
  EXPECT_TRUE(get("host:7:password").value == bytes_json("new"));
  ASSERT_TRUE(remove("host:7:password").ok);
  EXPECT_TRUE(get("host:7:password").value.is_null());
  EXPECT_TRUE(get("host:07:password").value == bytes_json("another")) << "names are compared as exact bytes";

  // Removing a name that is not stored still rewrites the snapshot.
  const auto before = std::filesystem::last_write_time(snapshot());
  const std::string sealed = read_bytes(snapshot());
  const Answer absent = remove("never:stored");
  ASSERT_TRUE(absent.ok);
  EXPECT_TRUE(absent.value.is_null());
  EXPECT_TRUE(read_bytes(snapshot()) != sealed || std::filesystem::last_write_time(snapshot()) != before);
}

TEST_F(SecretCommandsTest, BadArgumentsAreRefusedByTheBindingWithoutEchoingValues) {
  const struct {
    std::string args;
    std::string error;
  } cases[] = {
      {R"({"value":[1]})", "invalid args `key` for command `secret_set`: command secret_set missing required key key"},
      {R"({"key":"k"})",
       "invalid args `value` for command `secret_set`: command secret_set missing required key value"},
      {R"({"key":"k","value":[1,256]})", "invalid args `value` for command `secret_set`: invalid value: integer "
                                         "`256`, expected u8"},
      {R"({"key":"k","value":"hunter2"})",
       "invalid args `value` for command `secret_set`: invalid type: string, expected a sequence"},
      {R"({"key":7,"value":[]})", "invalid args `key` for command `secret_set`: invalid type: integer `7`, expected "
                                  "a string"},
  };
  for (const auto& c : cases) {
    const Answer answer = harness_.call("secret_set", c.args);
    EXPECT_FALSE(answer.ok) << c.args;
    EXPECT_EQ(answer.error(), c.error);
  }
  EXPECT_FALSE(std::filesystem::exists(snapshot())) << "a refused call opened the vault";
}

// Many commands on a closed vault: one open, every command answered. They
// run in the order they reach the vault's lock, which tasks on several
// threads reach in any order, so the reads come after the writes' answers.
TEST_F(SecretCommandsTest, ConcurrentFirstCommandsOpenTheVaultOnce) {
  ::testing::internal::CaptureStderr();
  auto name = [](int i) { return "host:" + std::to_string(i) + ":password"; };
  std::vector<std::future<commands::Reply>> writes;
  for (int i = 0; i < 16; ++i) {
    writes.push_back(harness_.send("secret_set", nlohmann::json{{"key", name(i)}, {"value", bytes_json(name(i))}}));
  }
  for (auto& write : writes) {
    const Answer answer = DispatchHarness::wait(std::move(write));
    ASSERT_TRUE(answer.ok) << answer.error();
  }
  std::vector<std::future<commands::Reply>> reads;
  for (int i = 0; i < 16; ++i) reads.push_back(harness_.send("secret_get", nlohmann::json{{"key", name(i)}}));
  for (int i = 0; i < 16; ++i) {
    const Answer answer = DispatchHarness::wait(std::move(reads[static_cast<std::size_t>(i)]));
    ASSERT_TRUE(answer.ok) << answer.error();
    EXPECT_TRUE(answer.value == bytes_json(name(i))) << "a read did not see its write";
  }
  const std::string log = ::testing::internal::GetCapturedStderr();
  std::size_t generated = 0;
  for (std::size_t at = log.find("generated fresh boot key"); at != std::string::npos;
       at = log.find("generated fresh boot key", at + 1)) {
    ++generated;
  }
  EXPECT_EQ(generated, 1u) << log;
  EXPECT_EQ(log.find("host:"), std::string::npos) << "a secret reached the log";
}

TEST_F(SecretCommandsTest, GetVaultUnlockRepliesWhereTheSnapshotIsAndNoKey) {
  const Answer answer = harness_.call("get_vault_unlock");
  ASSERT_TRUE(answer.ok) << answer.error();
  EXPECT_EQ(answer.value.dump(),
            nlohmann::json({{"snapshot_path", snapshot().string()}, {"was_quarantined", false}}).dump());
  const auto key = keyring_.lookup(boot_key_item(harness_.data_dir()));
  ASSERT_TRUE(key);
  EXPECT_EQ(answer.value.dump().find(secure_store::boot_key_hex(as_key(*key))), std::string::npos);
}

// A commit that fails keeps the change in memory; a snapshot that does not
// open with the key fails every command and is left as it was.
TEST_F(SecretCommandsTest, FailuresNameTheirStepAndLeaveTheFilesAlone) {
  ASSERT_TRUE(set("a", bytes_json("1")).ok);
  std::filesystem::remove(snapshot());
  std::filesystem::create_directory(snapshot());
  const Answer failed = set("a", bytes_json("2"));
  EXPECT_FALSE(failed.ok);
  EXPECT_TRUE(failed.error().starts_with("crypto error: commit: rename ")) << failed.error();
  EXPECT_TRUE(get("a").value == bytes_json("2")) << "the change made before the failed commit was lost";
}

TEST_F(SecretCommandsTest, ASnapshotSealedWithAnotherKeyFailsEveryCommandAndStays) {
  // A keyring key first, then a snapshot that key cannot open.
  ASSERT_TRUE(harness_.call("get_vault_unlock").ok);
  write_bytes(snapshot(), "TOLMOVLT\x01" + std::string(24 + 40, 'x'));
  const std::string sealed = read_bytes(snapshot());
  for (int attempt = 0; attempt < 2; ++attempt) {
    const Answer answer = get("a");
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.error(),
              "crypto error: load_snapshot: the snapshot does not open with this key (a different key or a damaged "
              "file)");
  }
  EXPECT_TRUE(read_bytes(snapshot()) == sealed);
}

// The keyring refused at first: every command fails with the refusal,
// until the user lets the keyring open and the next command opens the vault.
TEST_F(SecretCommandsTest, ARefusedKeyringIsAskedAgainByTheNextCommand) {
  keyring_.store("key", boot_key_item(harness_.data_dir()), random_key_bytes());
  keyring_.lock();
  const Answer refused = get("a");
  EXPECT_FALSE(refused.ok);
  EXPECT_TRUE(refused.error().starts_with("crypto error: platform keychain refused access")) << refused.error();
  keyring_.restart_unlocked();
  const Answer opened = get("a");
  ASSERT_TRUE(opened.ok) << opened.error();
  EXPECT_TRUE(opened.value.is_null());
}

}  // namespace
}  // namespace tolmo::testing
