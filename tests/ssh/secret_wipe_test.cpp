// The secrets of a host's settings do not outlive the tab that used them.

#include <gtest/gtest.h>

#include <thread>

#include "ssh/settings_secrets.h"
#include "tests/ssh/memory_trace.h"
#include "tests/ssh/shell_tab.h"

namespace ssh::testing {
namespace {

using ssh_fixture::Sshd;

// Waits until `trace` has gone from memory; false when it is still there
// at the deadline.
bool gone_from_memory(MemoryTrace& trace, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (trace.present()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

TEST(SecretWipeTest, TheSecretsOfAHostAreGoneFromMemoryOnceItsTabHasEnded) {
  Sshd sshd;
  struct Case {
    const char* label;
    wire::SshAuthConfig auth;
    // Where the secret goes in `auth`.
    std::string& (*secret)(wire::SshAuthConfig&);
    const char* error;
  };
  const std::vector<Case> cases = {
      {"password", password_auth(""),
       [](wire::SshAuthConfig& a) -> std::string& {
         return std::get<wire::SshAuthConfig::Password>(a.method).password;
       },
       "authentication failed"},
      {"private key", key_auth(""),
       [](wire::SshAuthConfig& a) -> std::string& {
         return std::get<wire::SshAuthConfig::Key>(a.method).private_key;
       },
       "parse private key"},
      {"passphrase", key_auth(Sshd::client_key_text("ed25519", true), ""),
       [](wire::SshAuthConfig& a) -> std::string& {
         return *std::get<wire::SshAuthConfig::Key>(a.method).passphrase;
       },
       "parse private key"},
  };
  for (Case c : cases) {
    SCOPED_TRACE(c.label);
    Peer peer;
    peer.answer_questions(true);
    auto pool = make_pool(peer);
    MemoryTrace trace;
    {
      wire::SshConnectConfig config = host_config(sshd, std::move(c.auth));
      trace.write_into(c.secret(config.auth));
      ShellTab tab(*pool, config);
      wipe_secrets(config);
      ASSERT_TRUE(tab.wait_end());
      EXPECT_EQ(tab.occurrences(c.error), 1u) << tab.seen;
    }
    EXPECT_TRUE(gone_from_memory(trace, 30s));
  }
}

}  // namespace
}  // namespace ssh::testing
