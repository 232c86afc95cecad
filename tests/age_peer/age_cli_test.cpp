/*
 * Tests the passphrase-based age encryption in both directions against independent peers: files
 * sealed by age_encrypt go to the age command line, and files made by that tool or by a Python
 * writer go to age_decrypt. Everything passes through files in the fixture's temporary directory,
 * where a helper writes its input, runs a script and hands back the bytes the script wrote. The
 * refusal tests damage a good file or ask the Python writer for a malformed one, then compare the
 * exact error text. Passphrase, script directory and interpreter are shared by the helpers, so a
 * peer file and our own code agree on the secret.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "age/age_file.h"
#include "lib/tests/test_env.h"
#include "process/captured_run.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using lib::testing::TempDir;

constexpr std::string_view kPass = "peer pass phrase";
const fs::path kPeerDir = TOLMO_AGE_PEER_DIR;

Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
}

// The second term tells the chunks apart. i * 7 alone repeats every 256 bytes, so each 65536-byte
// chunk would be identical and swapped chunks would still compare equal; with it, byte 0 is 0 and
// byte 65536 is 1.
Bytes pattern(std::size_t size) {
  Bytes out(size);
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>((i * 7 + i / 65536) & 0xff);
  return out;
}

// Folds success and failure into one string, so a refusal test that wrongly succeeds reports "ok"
// against the expected message.
std::string outcome(const lib::Result<Bytes>& result) {
  return result ? std::string("ok") : lib::to_string(result.error());
}

class AgeCliPeer : public ::testing::Test {
 protected:
  // Runs one of the peer scripts; fails the test when it does not exit 0.
  void script(const std::string& name, std::vector<std::string> args) {
    // The interpreter takes the script path as its first argument, ahead of the script's own.
    args.insert(args.begin(), (kPeerDir / name).string());
    auto run = process::run_captured(TOLMO_PYTHON, args, {});
    // ASSERT macros can only be used in a function returning void, which is why results come back
    // through files and not from here.
    ASSERT_TRUE(run.ok()) << lib::to_string(run.error());
    ASSERT_EQ(run.value().exit_code, 0) << name << ": " << run.value().err;
  }

  // age -p on `plain`; the file it wrote.
  Bytes cli_encrypt(const Bytes& plain, bool armor = false) {
    write_file(dir.path() / "plain", plain);
    std::vector<std::string> args{"encrypt", (dir.path() / "plain").string(), (dir.path() / "cli.age").string(),
                                  std::string(kPass)};
    if (armor) args.push_back("--armor");
    script("age_cli.py", args);
    return read_file(dir.path() / "cli.age");
  }

  // age -d on `file`; the plaintext it wrote.
  Bytes cli_decrypt(const Bytes& file) {
    write_file(dir.path() / "ours.age", file);
    script("age_cli.py", {"decrypt", (dir.path() / "ours.age").string(), (dir.path() / "opened").string(),
                          std::string(kPass)});
    return read_file(dir.path() / "opened");
  }

  // craft_age.py takes output, passphrase and plaintext by position; the options follow these
  // three.
  Bytes crafted(const Bytes& plain, std::vector<std::string> options) {
    write_file(dir.path() / "plain", plain);
    std::vector<std::string> args{(dir.path() / "crafted.age").string(), std::string(kPass),
                                  (dir.path() / "plain").string()};
    args.insert(args.end(), options.begin(), options.end());
    script("craft_age.py", args);
    return read_file(dir.path() / "crafted.age");
  }

  // GoogleTest builds a new fixture for each test, so the fixed file names cannot clash between
  // tests. Within one test a later helper call overwrites them, which is harmless because the
  // helpers return the bytes.
  TempDir dir;
};

// Sizes around the 65536-byte chunk limit: 65535 leaves the only chunk one byte short, 65536 fills
// it, 65537 spills one byte into a second, and 1 << 20 is exactly 16 full chunks.
const std::size_t kSizes[] = {0, 1, 65535, 65536, 65537, 1 << 20};
// Ours only: runs of full chunks long enough to be sealed on two threads,
// split evenly and not, with the last chunk full and not.
const std::size_t kOurSizes[] = {0, 1, 65535, 65536, 65537, 4 * 65536 + 1, 5 * 65536, 9 * 65536 + 1, 1 << 20};

TEST_F(AgeCliPeer, AgeCliOpensOurFiles) {
  for (const std::size_t size : kOurSizes) {
    SCOPED_TRACE(size);
    const Bytes plain = pattern(size);
    // One file at the default work factor; the payload is the same at 1.
    const age::EncryptOptions options{size == (1u << 20) ? age::kDefaultWorkFactor : 1};
    auto sealed = age::age_encrypt(plain, kPass, options);
    ASSERT_TRUE(sealed) << outcome(sealed);
    EXPECT_EQ(cli_decrypt(sealed.value()), plain);
  }
}

TEST_F(AgeCliPeer, WeOpenAgeCliFiles) {
  for (const std::size_t size : kSizes) {
    SCOPED_TRACE(size);
    const Bytes plain = pattern(size);
    const Bytes file = cli_encrypt(plain);
    auto opened = age::age_decrypt(file, kPass);
    ASSERT_TRUE(opened) << outcome(opened);
    EXPECT_EQ(opened.value(), plain);
  }
}

TEST_F(AgeCliPeer, RecipientAndArmoredFilesAreRefused) {
  const fs::path key = dir.path() / "key.txt";
  auto keygen = process::run_captured("age-keygen", {"-o", key.string()}, {});
  ASSERT_TRUE(keygen.ok() && keygen.value().exit_code == 0);
  const Bytes key_file = read_file(key);
  const std::string key_text(key_file.begin(), key_file.end());
  // 12 is the length of "public key: ", so `at` is the first character of the recipient, which
  // runs to the end of that line.
  const std::size_t at = key_text.find("public key: ") + 12;
  const std::string recipient = key_text.substr(at, key_text.find('\n', at) - at);
  write_file(dir.path() / "plain", pattern(100));
  auto keyed = process::run_captured(
      "age", {"-r", recipient, "-o", (dir.path() / "keyed.age").string(), (dir.path() / "plain").string()}, {});
  ASSERT_TRUE(keyed.ok() && keyed.value().exit_code == 0);

  EXPECT_EQ(outcome(age::age_decrypt(read_file(dir.path() / "keyed.age"), kPass)),
            "crypto error: unexpected age recipient type");
  EXPECT_EQ(outcome(age::age_decrypt(cli_encrypt(pattern(100), true), kPass)),
            "crypto error: age open: armored age files are not supported");
}

TEST_F(AgeCliPeer, DamagedAgeCliFilesAreRefused) {
  const Bytes file = cli_encrypt(pattern(70000));
  std::string text(file.begin(), file.end());
  // The header ends with the line starting "--- ". Adding 1 steps over the newline before that
  // line, so the inner search finds the newline that ends it; the byte after that is the first of
  // the payload.
  const std::size_t payload = text.find('\n', text.find("\n--- ") + 1) + 1;
  // Each edit works on a fresh copy, so damage does not add up and `payload` stays a valid offset.
  const auto edited = [&](auto edit) {
    std::string copy = text;
    edit(copy);
    return outcome(age::age_decrypt(Bytes(copy.begin(), copy.end()), kPass));
  };
  // The payload opens with a 16-byte nonce, so this flips one bit at byte 1000 of chunk 0.
  EXPECT_EQ(edited([&](std::string& t) { t[payload + 16 + 1000] ^= 1; }),
            "crypto error: age read: chunk 0 does not authenticate");
  // 70000 bytes make a full chunk and one of 4464 bytes plus a 16-byte tag. Cutting 100 leaves
  // 4380 bytes, still chunk 1 but without its real tag.
  EXPECT_EQ(edited([&](std::string& t) { t.resize(t.size() - 100); }),
            "crypto error: age read: the last chunk (1) does not authenticate; the payload is damaged or cut short");
  // Keeps the nonce and all of chunk 0 with its tag. The chunk is intact, but it was not sealed as
  // the last one, so it must fail when it stands at the end.
  EXPECT_EQ(edited([&](std::string& t) { t.resize(payload + 16 + 65536 + 16); }),
            "crypto error: age read: the last chunk (0) does not authenticate; the payload is damaged or cut short");
  // The work factor the file names, read before anything is derived.
  for (const std::string factor : {" 23\n", " 40\n", " 018\n"}) {
    // Four characters go out: the space, two digits and newline of the factor. " 018" names the
    // same number with a leading zero and must still be refused.
    EXPECT_EQ(edited([&](std::string& t) { t.replace(t.find(" 18\n"), 4, factor); }),
              "crypto error: incorrect passphrase")
        << factor;
  }
  EXPECT_EQ(outcome(age::age_decrypt(crafted(pattern(10), {"--bad-mac", "--work-factor", "1"}), kPass)),
            "crypto error: incorrect passphrase");
}

TEST_F(AgeCliPeer, IndependentlyWrittenFilesOpenAtEveryAllowedWorkFactor) {
  // Two full chunks exactly, so the last chunk is a full one and no short chunk marks the end.
  for (const std::string factor : {"1", "18"}) {
    auto opened = age::age_decrypt(crafted(pattern(65536 * 2), {"--work-factor", factor}), kPass);
    ASSERT_TRUE(opened) << factor << ": " << outcome(opened);
    EXPECT_EQ(opened.value(), pattern(65536 * 2));
  }
  // Written once by craft_age.py at work factor 22, whose derivation takes
  // a minute in Python: 4 GiB of scrypt memory.
  auto opened = age::age_decrypt(read_file(kPeerDir / "fixtures/work_factor_22.age"), "twenty two");
  ASSERT_TRUE(opened) << outcome(opened);
  EXPECT_EQ(std::string(opened.value().begin(), opened.value().end()), "opened at work factor 22");
}

TEST_F(AgeCliPeer, IndependentlyWrittenStructuralFaultsAreRefused) {
  // The plaintext already fills one chunk, so an empty one after it is refused. An empty last
  // chunk is valid only as the whole payload, the case tested at the end.
  EXPECT_EQ(outcome(age::age_decrypt(crafted(pattern(65536), {"--work-factor", "1", "--empty-final-chunk"}), kPass)),
            "crypto error: age read: the last chunk is empty");
  EXPECT_EQ(outcome(age::age_decrypt(crafted(pattern(10), {"--work-factor", "1", "--extra-stanza"}), kPass)),
            "crypto error: age open: a scrypt stanza must be the only recipient");
  auto empty = age::age_decrypt(crafted({}, {"--work-factor", "1"}), kPass);
  ASSERT_TRUE(empty) << outcome(empty);
  EXPECT_TRUE(empty.value().empty());
}

}  // namespace
