#include <gtest/gtest.h>
#include <libssh/callbacks.h>
#include <libssh/libssh.h>

#include "commands/key_inspection.h"
#include "commands/tests/dispatch_harness.h"
#include "process/captured_run.h"

namespace {

using commands::testing::Answer;
using commands::testing::DispatchHarness;
using lib::testing::read_text;
using lib::testing::TempDir;
using nlohmann::json;

struct KeyCase {
  const char* label;
  std::vector<std::string> keygen_args;
  bool encrypted;
};

// A private key made by ssh-keygen with `args`, as text.
std::string make_key(const TempDir& dir, const KeyCase& c) {
  const auto path = dir.path() / c.label;
  std::vector<std::string> args{"-q", "-f", path.string(), "-N", c.encrypted ? "correct horse" : ""};
  args.insert(args.end(), c.keygen_args.begin(), c.keygen_args.end());
  auto run = process::run_captured("ssh-keygen", args, {});
  EXPECT_TRUE(run.ok() && run.value().exit_code == 0) << c.label << (run.ok() ? run.value().err : "");
  return read_text(path);
}

TEST(KeyCommandsTest, InspectsKeysOfEveryFormSshKeygenWrites) {
  const KeyCase cases[] = {
      {"ed25519", {"-t", "ed25519"}, false},
      {"ed25519-locked", {"-t", "ed25519"}, true},
      {"rsa", {"-t", "rsa", "-b", "2048"}, false},
      {"rsa-locked", {"-t", "rsa", "-b", "2048"}, true},
      {"rsa-pem", {"-t", "rsa", "-b", "2048", "-m", "PEM"}, false},
      {"rsa-pem-locked", {"-t", "rsa", "-b", "2048", "-m", "PEM"}, true},
      {"ecdsa", {"-t", "ecdsa"}, false},
      {"ecdsa-locked", {"-t", "ecdsa"}, true},
      {"ecdsa-pem", {"-t", "ecdsa", "-m", "PEM"}, false},
      {"ecdsa-pkcs8", {"-t", "ecdsa", "-m", "PKCS8"}, false},
      {"ecdsa-pkcs8-locked", {"-t", "ecdsa", "-m", "PKCS8"}, true},
      {"rsa-pkcs8-locked", {"-t", "rsa", "-b", "2048", "-m", "PKCS8"}, true},
      {"ed25519-gcm-locked", {"-t", "ed25519", "-Z", "aes256-gcm@openssh.com"}, true},
      {"ed25519-chacha-locked", {"-t", "ed25519", "-Z", "chacha20-poly1305@openssh.com"}, true},
  };
  TempDir dir;
  DispatchHarness harness;
  for (const auto& c : cases) {
    const std::string key = make_key(dir, c);
    const Answer answer = harness.call("inspect_ssh_key", json{{"privateKey", key}}.dump());
    ASSERT_TRUE(answer.ok) << c.label;
    EXPECT_EQ(answer.value, json({{"valid", true}, {"encrypted", c.encrypted}, {"error", nullptr}})) << c.label;
  }
}

TEST(KeyCommandsTest, TextsThatAreNoKeySaySoInTolmosWords) {
  TempDir dir;
  const std::string public_key = [&] {
    make_key(dir, {"pub", {"-t", "ed25519"}, false});
    return read_text(dir.path() / "pub.pub");
  }();
  const std::string texts[] = {
      "",
      "not a key",
      "-----BEGIN OPENSSH PRIVATE KEY-----\nAAAA\n-----END OPENSSH PRIVATE KEY-----\n",
      public_key,
      "PuTTY-User-Key-File-3: ssh-ed25519\nEncryption: aes256-cbc\nComment: me\n",
  };
  DispatchHarness harness;
  for (const auto& text : texts) {
    const Answer answer = harness.call("inspect_ssh_key", json{{"privateKey", text}}.dump());
    ASSERT_TRUE(answer.ok);
    EXPECT_EQ(answer.value["valid"], false) << text;
    EXPECT_EQ(answer.value["encrypted"], false) << text;
    ASSERT_TRUE(answer.value["error"].is_string()) << text;
    const std::string error = answer.value["error"].get<std::string>();
    EXPECT_TRUE(error.find("not a private key Tolmo can read") != std::string::npos ||
                error.find("is a public key") != std::string::npos ||
                error.find("PuTTY key file") != std::string::npos || error.find("damaged") != std::string::npos)
        << error;
    // Nothing of OpenSSL's own texts ("Provider routines::bad decrypt").
    EXPECT_EQ(error.find("routines"), std::string::npos) << error;
  }
}

void host_logger(int, const char*, const char*, void*) {}

TEST(KeyCommandsTest, InspectionRestoresTheThreadsSshLogging) {
  ssh_set_log_callback(host_logger);
  ssh_set_log_level(SSH_LOG_NOLOG);
  EXPECT_TRUE(commands::inspect_ssh_key("junk").error.has_value());
  EXPECT_EQ(ssh_get_log_callback(), &host_logger);
  EXPECT_EQ(ssh_get_log_level(), SSH_LOG_NOLOG);
  ssh_set_log_callback(nullptr);
}

}  // namespace
