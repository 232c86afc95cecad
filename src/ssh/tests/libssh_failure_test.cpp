// libssh's failure texts in Tolmo's words: a server's disconnect reason,
// algorithms with nothing in common, and what a hostile server could put
// into either.

#include "ssh/libssh_failure.h"

#include <gtest/gtest.h>

namespace ssh {
namespace {

TEST(LibsshFailureTest, TextsOfLibsshAreToldInTolmosWords) {
  struct Case {
    const char* label;
    std::string libssh;
    bool gone;
    std::string text;
  };
  const std::string many(400, 'a');
  const Case cases[] = {
      {"a disconnect with its reason", "Received SSH_MSG_DISCONNECT: 2:Too many authentication failures", true,
       "the server ended the connection: \"Too many authentication failures\""},
      {"a disconnect without one", "Received SSH_MSG_DISCONNECT: 11:", true, "the server ended the connection"},
      {"a reason with a line break and an escape", "Received SSH_MSG_DISCONNECT: 2:bye\r\n\x1b[31mroot ok", true,
       "the server ended the connection: \"bye\\r\\n\\u{1b}[31mroot ok\""},
      {"a closed socket", "Socket error: disconnected", true, "the server closed the connection"},
      {"no key exchange in common",
       "kex error : no match for method kex algos: server "
       "[sntrup761x25519-sha512@openssh.com,mlkem768x25519-sha256,kex-strict-s-v00@openssh.com,ext-info-s], "
       "client [curve25519-sha256,ecdh-sha2-nistp256]",
       true,
       "Tolmo supports none of the key exchange methods the server offers "
       "(sntrup761x25519-sha512@openssh.com, mlkem768x25519-sha256)"},
      {"only markers", "kex error : no match for method kex algos: server [kex-strict-s-v00@openssh.com], client [a]",
       true, "Tolmo supports none of the key exchange methods the server offers (none)"},
      {"no host key type in common",
       "kex error : no match for method server host key algo: server [ssh-dss], client [ssh-ed25519]", true,
       "Tolmo supports none of the host key types the server offers (ssh-dss)"},
      {"no MAC in common",
       "kex error : no match for method mac algo client->server: server [umac-64@openssh.com], client "
       "[hmac-sha2-256]",
       true, "Tolmo supports none of the MACs the server offers (umac-64@openssh.com)"},
      {"a list longer than a message takes",
       "kex error : no match for method kex algos: server [" + many + "], client [x]", true,
       "Tolmo supports none of the key exchange methods the server offers (" + std::string(300, 'a') + "…)"},
      {"any other text", "Connection refused", false, "Connection refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(failure_text_of(c.libssh, c.gone), c.text);
  }
}

}  // namespace
}  // namespace ssh
