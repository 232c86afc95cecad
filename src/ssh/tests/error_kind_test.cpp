#include "ssh/error_kind.h"

#include <gtest/gtest.h>

namespace {

using wire::SshErrorKind;

TEST(ErrorKindTest, TheFirstMatchingRuleDecidesWhateverTheCase) {
  const std::pair<const char*, SshErrorKind> cases[] = {
      {"ssh error: authentication failed (check password / key / agent identities)", SshErrorKind::Auth},
      {"ssh error: password auth: Socket error", SshErrorKind::Auth},
      {"ssh error: publickey auth: x", SshErrorKind::Auth},
      {"ssh error: parse private key: bad", SshErrorKind::Auth},
      {"ssh error: key wrap: bad", SshErrorKind::Auth},
      {"ssh error: agent auth: bad", SshErrorKind::Auth},
      {"ssh error: PASSWORD AUTH: CONNECTION REFUSED", SshErrorKind::Auth},
      {"connect: anything", SshErrorKind::Connect},
      {"ssh error: connect: Connection Refused", SshErrorKind::Connect},
      {"ssh error: connect: could not resolve to any address", SshErrorKind::Connect},
      {"io error: broken", SshErrorKind::Connect},
      {"ssh error: channel open: refused", SshErrorKind::Channel},
      {"ssh error: request pty: no", SshErrorKind::Channel},
      {"ssh error: request shell: no", SshErrorKind::Channel},
      {"ssh error: connect: Unknown server key", SshErrorKind::Other},
      {"ssh error: connect: timed out", SshErrorKind::Other},
      {"", SshErrorKind::Other},
  };
  for (const auto& [text, kind] : cases) EXPECT_EQ(ssh::error_kind(text), kind) << text;
}

}  // namespace
