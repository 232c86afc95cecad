// Host names as users write them: IPv6 addresses bare or in brackets.

#include "ssh/host_address.h"

#include <gtest/gtest.h>

namespace ssh {
namespace {

TEST(HostAddressTest, AnIpv6AddressIsResolvedWithoutBracketsAndShownWithThem) {
  struct Case {
    const char* written;
    const char* resolved;
    const char* shown;
  };
  const Case cases[] = {
      {"[::1]", "::1", "[::1]:22"},
      {"::1", "::1", "[::1]:22"},
      {"[fe80::1%eth0]", "fe80::1%eth0", "[fe80::1%eth0]:22"},
      {"example.org", "example.org", "example.org:22"},
      {"127.0.0.1", "127.0.0.1", "127.0.0.1:22"},
      {"[example.org]", "[example.org]", "[example.org]:22"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    EXPECT_EQ(resolvable_host(c.written), c.resolved);
    EXPECT_EQ(shown_address(c.written, 22), c.shown);
  }
}

}  // namespace
}  // namespace ssh
