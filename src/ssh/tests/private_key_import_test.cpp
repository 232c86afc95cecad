// Private keys as ssh-keygen and openssl write them, read back: every
// cipher ssh-keygen offers, PEM and PKCS#8. The key read must be the key
// written (its public half equals the tool's), and the passphrase is checked.

#include <gtest/gtest.h>
#include <libssh/libssh.h>

#include "lib/tests/test_env.h"
#include "process/captured_run.h"
#include "ssh/keys/private_key_import.h"

namespace ssh::keys {
namespace {

using lib::testing::read_text;
using lib::testing::TempDir;

constexpr const char* PASSPHRASE = "correct horse";

std::string sh(const std::string& command) {
  auto run = process::run_captured("/bin/sh", {"-c", command}, {});
  EXPECT_TRUE(run.ok() && run.value().exit_code == 0) << command << (run.ok() ? run.value().err : "");
  return run.ok() ? run.value().out : "";
}

// The public key's Base64 blob, as the second field of an OpenSSH line.
std::string public_blob(const ssh_key key) {
  char* text = nullptr;
  EXPECT_EQ(ssh_pki_export_pubkey_base64(key, &text), SSH_OK);
  std::string blob = text == nullptr ? "" : text;
  ssh_string_free_char(text);
  return blob;
}

std::string second_field(const std::string& line) {
  const auto start = line.find(' ') + 1;
  return line.substr(start, line.find_first_of(" \n", start) - start);
}

struct KeyForm {
  const char* label;
  // Writes the key to $K (passphrase $P), and its OpenSSH public line to
  // standard output.
  std::string make;
};

const KeyForm FORMS[] = {
    {"ed25519 plain", "ssh-keygen -q -t ed25519 -N '' -f \"$K\" && cat \"$K.pub\""},
    {"ed25519 aes256-ctr", "ssh-keygen -q -t ed25519 -N \"$P\" -f \"$K\" && cat \"$K.pub\""},
    {"ed25519 aes128-ctr", "ssh-keygen -q -t ed25519 -a 4 -N \"$P\" -Z aes128-ctr -f \"$K\" && cat \"$K.pub\""},
    {"ed25519 aes256-cbc", "ssh-keygen -q -t ed25519 -a 4 -N \"$P\" -Z aes256-cbc -f \"$K\" && cat \"$K.pub\""},
    {"ed25519 3des-cbc", "ssh-keygen -q -t ed25519 -a 4 -N \"$P\" -Z 3des-cbc -f \"$K\" && cat \"$K.pub\""},
    {"ed25519 aes256-gcm", "ssh-keygen -q -t ed25519 -a 4 -N \"$P\" -Z aes256-gcm@openssh.com -f \"$K\" && cat \"$K.pub\""},
    {"ed25519 aes128-gcm", "ssh-keygen -q -t ed25519 -a 4 -N \"$P\" -Z aes128-gcm@openssh.com -f \"$K\" && cat \"$K.pub\""},
    {"ed25519 chacha20-poly1305",
     "ssh-keygen -q -t ed25519 -a 4 -N \"$P\" -Z chacha20-poly1305@openssh.com -f \"$K\" && cat \"$K.pub\""},
    {"ecdsa chacha20-poly1305 with 3 rounds",
     "ssh-keygen -q -t ecdsa -a 3 -N \"$P\" -Z chacha20-poly1305@openssh.com -f \"$K\" && cat \"$K.pub\""},
    {"rsa aes256-gcm", "ssh-keygen -q -t rsa -b 2048 -a 4 -N \"$P\" -Z aes256-gcm@openssh.com -f \"$K\" && cat \"$K.pub\""},
    {"ecdsa pem", "ssh-keygen -q -t ecdsa -m PEM -N \"$P\" -f \"$K\" && cat \"$K.pub\""},
    // ssh-keygen reads no Ed25519 PKCS#8, so the public line is built from
    // the 32 raw bytes at the end of the public key's DER form.
    {"ed25519 pkcs8",
     "openssl genpkey -algorithm ed25519 -out \"$K\" && { printf '\\0\\0\\0\\13ssh-ed25519\\0\\0\\0\\40'; "
     "openssl pkey -in \"$K\" -pubout -outform DER | tail -c 32; } | base64 -w0 | sed 's/^/ssh-ed25519 /'"},
    {"ed25519 pkcs8 encrypted",
     "openssl genpkey -algorithm ed25519 -aes256 -pass pass:\"$P\" -out \"$K\" && { "
     "printf '\\0\\0\\0\\13ssh-ed25519\\0\\0\\0\\40'; "
     "openssl pkey -in \"$K\" -passin pass:\"$P\" -pubout -outform DER | tail -c 32; } | base64 -w0 | sed 's/^/ssh-ed25519 /'"},
};

TEST(PrivateKeyImportTest, EveryFormReadsAsTheKeyThatWasWrittenAndChecksItsPassphrase) {
  TempDir dir;
  for (const KeyForm& form : FORMS) {
    SCOPED_TRACE(form.label);
    const std::string path = (dir.path() / form.label).string();
    const std::string public_line =
        sh("K='" + path + "' P='" + PASSPHRASE + "'; " + form.make);
    const std::string text = read_text(path);
    const bool encrypted = std::string(form.make).find("$P") != std::string::npos;
    const std::string passphrase = PASSPHRASE;
    const std::string wrong = "wrong horse";

    const ImportedKey imported = import_private_key(text, encrypted ? &passphrase : nullptr);
    ASSERT_FALSE(imported.problem) << imported.problem->description;
    EXPECT_EQ(public_blob(imported.key.get()), second_field(public_line));
    if (!encrypted) continue;
    const ImportedKey without = import_private_key(text, nullptr);
    ASSERT_TRUE(without.problem);
    EXPECT_EQ(without.problem->kind, KeyProblem::Kind::NeedsPassphrase);
    const ImportedKey mistaken = import_private_key(text, &wrong);
    ASSERT_TRUE(mistaken.problem);
    EXPECT_EQ(mistaken.problem->kind, KeyProblem::Kind::WrongPassphrase);
  }
}

TEST(PrivateKeyImportTest, TextsThatAreNoPrivateKeySayWhatTheyAre) {
  TempDir dir;
  const std::string key = (dir.path() / "k").string();
  sh("ssh-keygen -q -t ed25519 -N '' -f " + key);
  const std::string public_line = read_text(key + ".pub");
  const std::string gcm_header = read_text(key).substr(0, 36);
  struct Case {
    std::string text;
    KeyProblem::Kind kind;
    std::string description;
  };
  const Case cases[] = {
      {public_line, KeyProblem::Kind::NotAKey, "this is a public key"},
      {"PuTTY-User-Key-File-3: ssh-ed25519\nEncryption: none\n", KeyProblem::Kind::NotAKey, "PuTTY key file"},
      {"hello", KeyProblem::Kind::NotAKey, "not a private key Tolmo can read"},
      {"-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n", KeyProblem::Kind::NotAKey,
       "not a private key Tolmo can read"},
      {"-----BEGIN OPENSSH PRIVATE KEY-----\nAAAA\n-----END OPENSSH PRIVATE KEY-----\n", KeyProblem::Kind::NotAKey,
       "damaged"},
      {"-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n", KeyProblem::Kind::NotAKey, "damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ImportedKey imported = import_private_key(c.text, nullptr);
    ASSERT_TRUE(imported.problem);
    EXPECT_EQ(imported.problem->kind, c.kind);
    EXPECT_NE(imported.problem->description.find(c.description), std::string::npos) << imported.problem->description;
    EXPECT_EQ(imported.problem->description.find("routines"), std::string::npos);
  }
}

TEST(PrivateKeyImportTest, ACipherTolmoDoesNotKnowIsNamedWithTheWayToReEncrypt) {
  TempDir dir;
  const std::string key = (dir.path() / "k").string();
  // The cipher's name in the container, renamed to one nobody knows.
  sh("ssh-keygen -q -t ed25519 -N pass -f " + key + " && { echo '-----BEGIN OPENSSH PRIVATE KEY-----'; sed '1d;$d' " +
     key + " | base64 -d | LC_ALL=C sed 's/aes256-ctr/aes256-xyz/' | base64; "
     "echo '-----END OPENSSH PRIVATE KEY-----'; } > " + key + ".renamed");
  const std::string passphrase = "pass";
  for (const std::string* given : {static_cast<const std::string*>(nullptr), &passphrase}) {
    const ImportedKey imported = import_private_key(read_text(key + ".renamed"), given);
    ASSERT_TRUE(imported.problem);
    EXPECT_EQ(imported.problem->kind, KeyProblem::Kind::Unsupported);
    EXPECT_EQ(imported.problem->description,
              "the key is encrypted with aes256-xyz, which Tolmo cannot decrypt; re-encrypt it with "
              "`ssh-keygen -p -Z aes256-ctr -f KEY`");
  }
}

TEST(PrivateKeyImportTest, AKeyOnACurveSshDoesNotSignWithNamesItsCurveInEveryForm) {
  TempDir dir;
  struct Case {
    const char* label;
    std::string make;  // writes the key to $K, with passphrase $P when it has one
    const char* curve;
  };
  const Case cases[] = {
      {"sec1", "openssl ecparam -name secp256k1 -genkey -noout -out \"$K\"", "secp256k1"},
      {"sec1 encrypted",
       "openssl ecparam -name secp256k1 -genkey -noout | openssl ec -aes256 -passout pass:\"$P\" -out \"$K\"",
       "secp256k1"},
      {"pkcs8", "openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:secp256k1 -out \"$K\"", "secp256k1"},
      {"pkcs8 encrypted",
       "openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:secp256k1 -aes256 -pass pass:\"$P\" -out \"$K\"",
       "secp256k1"},
      {"brainpool pkcs8", "openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:brainpoolP256r1 -out \"$K\"",
       "brainpoolP256r1"},
  };
  const std::string passphrase = PASSPHRASE;
  const std::string wrong = "wrong horse";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = (dir.path() / c.label).string();
    sh("K='" + path + "' P='" + PASSPHRASE + "'; " + c.make);
    const std::string text = read_text(path);
    const bool encrypted = c.make.find("$P") != std::string::npos;
    const ImportedKey imported = import_private_key(text, encrypted ? &passphrase : nullptr);
    ASSERT_TRUE(imported.problem);
    EXPECT_EQ(imported.problem->kind, KeyProblem::Kind::Unsupported);
    EXPECT_EQ(imported.problem->description, "the ECDSA key is on the curve " + std::string(c.curve) +
                                                 ", which SSH does not sign with (ECDSA keys on nistp256, nistp384 "
                                                 "and nistp521 work)");
    if (!encrypted) continue;
    EXPECT_EQ(import_private_key(text, nullptr).problem->kind, KeyProblem::Kind::NeedsPassphrase);
    EXPECT_EQ(import_private_key(text, &wrong).problem->kind, KeyProblem::Kind::WrongPassphrase);
  }
}

}  // namespace
}  // namespace ssh::keys
