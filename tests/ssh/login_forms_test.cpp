// Logins against a real sshd with the key forms people have (made here by
// ssh-keygen and openssl) and with servers whose methods do not fit: each
// logs in or ends with its clear text, and none takes the process down.

#include <gtest/gtest.h>

#include <fstream>

#include "src/lib/tests/test_env.h"
#include "ssh/connect_attempt.h"
#include "tests/ssh/ssh_test_support.h"
#include "tests/ssh_fixture/libssh_server.h"

namespace ssh::testing {
namespace {

using ssh_fixture::Sshd;
using ssh_fixture::SshdOptions;

// Compares the whole error text of login attempts, where an empty text means that the login
// worked. A table of shell commands makes one key file per form and prints its public line, which
// the first test adds to the server's authorized_keys before logging in. The other tests use
// servers that refuse the login, offer other methods or ask more than a saved password can answer.
// Each attempt has its own connection, so none rides on an earlier login.
constexpr const char* PASSPHRASE = "form pass";
const std::string WRONG_PASSPHRASE = "ssh error: parse private key: the passphrase is wrong or the key text is malformed";

struct KeyForm {
  // Also the key's file name in the first test, so it must be unique and hold no slash.
  const char* label;
  // Writes the private key to $K (passphrase $P, when the form has one)
  // and its authorized_keys line to standard output.
  std::string make;
  // Must agree with the command in make: it decides whether the passphrase is handed over and
  // whether a wrong one is tried.
  bool encrypted;
};

// ssh-keygen reads no Ed25519 PKCS#8 key, so its line is built from the
// 32 raw bytes that end the public key's DER form.
std::string ed25519_line_of_pkcs8(const std::string& passin) {
  // The blob is two fields, each after its length in four big-endian bytes, written in octal: \13
  // is 11, the length of ssh-ed25519, and \40 is 32, the length of the raw key. -w0 keeps the
  // base64 on one line, as authorized_keys needs.
  return "{ printf '\\0\\0\\0\\13ssh-ed25519\\0\\0\\0\\40'; openssl pkey -in \"$K\" " + passin +
         " -pubout -outform DER | tail -c 32; } | base64 -w0 | sed 's/^/ssh-ed25519 /'";
}

// $K and $P stay unexpanded here; the shell that runs the command sets them. The few rounds of -a
// 4 keep key derivation quick.
std::string keygen(const std::string& options) {
  return "ssh-keygen -q -a 4 " + options + " -f \"$K\" && cat \"$K.pub\"";
}

const std::vector<KeyForm> FORMS = {
    {"ed25519 plain", keygen("-t ed25519 -N ''"), false},
    {"ed25519 aes256-ctr", keygen("-t ed25519 -N \"$P\" -Z aes256-ctr"), true},
    {"ed25519 aes256-gcm", keygen("-t ed25519 -N \"$P\" -Z aes256-gcm@openssh.com"), true},
    {"ed25519 chacha20-poly1305", keygen("-t ed25519 -N \"$P\" -Z chacha20-poly1305@openssh.com"), true},
    {"ecdsa aes256-gcm", keygen("-t ecdsa -N \"$P\" -Z aes256-gcm@openssh.com"), true},
    {"ecdsa chacha20-poly1305", keygen("-t ecdsa -N \"$P\" -Z chacha20-poly1305@openssh.com"), true},
    {"rsa chacha20-poly1305", keygen("-t rsa -b 2048 -N \"$P\" -Z chacha20-poly1305@openssh.com"), true},
    {"rsa pem", keygen("-t rsa -b 2048 -m PEM -N \"$P\""), true},
    {"ecdsa pkcs8", keygen("-t ecdsa -m PKCS8 -N \"$P\""), true},
    {"ed25519 pkcs8", "openssl genpkey -algorithm ed25519 -out \"$K\" && " + ed25519_line_of_pkcs8(""), false},
    {"ed25519 pkcs8 encrypted",
     "openssl genpkey -algorithm ed25519 -aes256 -pass pass:\"$P\" -out \"$K\" && " +
         ed25519_line_of_pkcs8("-passin pass:\"$P\""),
     true},
};

std::string connect_error(const Sshd& sshd, wire::SshAuthConfig auth, const std::string& fingerprint) {
  Peer peer;
  // Takes its services from peer, which is declared first and so destroyed last.
  PooledConnection conn(host_config(sshd, std::move(auth), fingerprint), peer.services());
  return connect_now(conn).error;
}

TEST(LoginFormsTest, EveryKeyFormLogsInAndAWrongPassphraseIsSaidSo) {
  Sshd sshd(ssh_fixture::one_host_key("ed25519"));
  const std::string fingerprint = sshd.host_fingerprint("ed25519");
  lib::testing::TempDir dir;
  for (const KeyForm& form : FORMS) {
    SCOPED_TRACE(form.label);
    const std::string path = (dir.path() / form.label).string();
    // The path is quoted because labels hold spaces; the passphrase sits in plain single quotes,
    // so it must not contain one.
    const std::string line = ssh_fixture::run("K=" + ssh_fixture::shell_quote(path) + " P='" + PASSPHRASE + "'; " + form.make);
    // sshd reads the file at every login.
    std::ofstream(sshd.dir() / "authorized_keys", std::ios::app) << line << "\n";
    const std::string text = lib::testing::read_text(path);
    // The log keeps the logins of earlier forms, so each form is measured from its own start: the
    // third goes from 2 to 3.
    const std::size_t accepted = sshd.log_count("Accepted publickey");
    EXPECT_EQ(connect_error(sshd, key_auth(text, form.encrypted ? std::optional<std::string>(PASSPHRASE) : std::nullopt),
                            fingerprint),
              "");
    EXPECT_EQ(sshd.log_count("Accepted publickey"), accepted + 1);
    if (form.encrypted) {
      EXPECT_EQ(connect_error(sshd, key_auth(text, "not it"), fingerprint), WRONG_PASSPHRASE);
    }
  }
}

TEST(LoginFormsTest, ARefusalSaysWhetherTheServerTakesTheHostsKindOfLoginAtAll) {
  Sshd key_only(ssh_fixture::one_host_key("ed25519"));
  // The two booleans are told apart only by position, so swapping them would still compile.
  Sshd keyboard_only(SshdOptions{{"ed25519"}, false, true, {}, ""});
  struct Case {
    const char* label;
    const Sshd& sshd;
    wire::SshAuthConfig auth;
    std::string error;
  };
  // The first server takes no password at all, so the error lists what it offers. In the other two
  // cases the credential itself is turned down, and the plain refusal is expected.
  const std::vector<Case> cases = {
      {"a password for a server of keys", key_only, password_auth(Sshd::PASSWORD),
       "ssh error: authentication failed: the server offers publickey, none of which fits this host's login by "
       "password"},
      {"a wrong password for keyboard-interactive", keyboard_only, password_auth("wrong"),
       "ssh error: " + std::string(AUTH_REFUSED)},
      {"an unknown key", keyboard_only, key_auth(lib::testing::read_text(Sshd::stranger_key_path())),
       "ssh error: " + std::string(AUTH_REFUSED)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(connect_error(c.sshd, c.auth, c.sshd.host_fingerprint("ed25519")), c.error);
  }
}

TEST(LoginFormsTest, KeyboardInteractiveQuestionsBeyondOnePasswordPromptAreNamed) {
  struct Case {
    const char* label;
    std::vector<std::pair<std::string, bool>> questions;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"one hidden prompt", {{"Password: ", false}}, ""},
      {"two hidden prompts", {{"Password: ", false}, {"Token: ", false}},
       "ssh error: password auth: the server asks for \"Token:\", which Tolmo cannot answer"},
      {"a visible prompt", {{"Verification code: ", true}},
       "ssh error: password auth: the server asks for \"Verification code:\", which Tolmo cannot answer"},
      {"a prompt with control characters", {{"Code\r\n\x1b[2J\"now\": ", true}},
       "ssh error: password auth: the server asks for \"Code\\r\\n\\u{1b}[2J\\\"now\\\":\", which Tolmo cannot "
       "answer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string fingerprint;
    ssh_fixture::LibsshServerSetup setup;
    // Fills fingerprint by reference, so the string is read only after the server has been
    // constructed.
    setup.bind = [&](ssh_bind bind) { fingerprint = ssh_fixture::add_host_key(bind, SSH_KEYTYPE_ED25519); };
    setup.shell = [](ssh_session session, ssh_channel, int) { ssh_fixture::wait_for_client_to_leave(session); };
    setup.keyboard_questions = c.questions;
    ssh_fixture::LibsshServer server(std::move(setup));
    Peer peer;
    PooledConnection conn(host_config(server.port(), "someone", password_auth("pw"), fingerprint), peer.services());
    EXPECT_EQ(connect_now(conn).error, c.error);
  }
}

// PAM asks the password, then a one-time code (pam_oath): the saved
// password answers the first prompt only.
TEST(LoginFormsTest, ASecondFactorAfterThePasswordGetsNothingAndIsNamed) {
  SshdOptions options = ssh_fixture::one_host_key("ed25519");
  options.keyboard_interactive = true;
  options.one_time_password = true;
  Sshd sshd(options);
  // Both passwords must end in the same text, since the code is asked for before any verdict on
  // the password.
  for (const char* password : {Sshd::PASSWORD, "wrong"}) {
    SCOPED_TRACE(password);
    EXPECT_EQ(connect_error(sshd, password_auth(password), sshd.host_fingerprint("ed25519")),
              "ssh error: password auth: the server asks for \"One-time password (OATH) for `" + sshd.user() +
                  "':\", which Tolmo cannot answer");
  }
  // Both logins ended at the code's prompt; no answer was given to it.
  EXPECT_TRUE(sshd.wait_for_log("authenticating user", 10s, 2)) << sshd.log();
  // A count of zero proves something only after the wait above; read sooner, the lines might just
  // not be logged yet.
  EXPECT_EQ(sshd.log_count("Failed keyboard-interactive"), 0u) << sshd.log();
  EXPECT_EQ(sshd.log_count("Accepted "), 0u);
}

}  // namespace
}  // namespace ssh::testing
