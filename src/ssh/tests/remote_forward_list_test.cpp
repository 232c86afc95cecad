// Which remote forward a channel the server opens belongs to.

#include "ssh/forward/remote_forward_list.h"

#include <gtest/gtest.h>

namespace ssh {
namespace {

using wire::SshForwardConfig;
using wire::SshForwardKind;

// Sets the kind to Remote and the first field to nullopt, so each row below states only the two
// ends of the forward.
SshForwardConfig remote(std::string bind_host, std::uint16_t bind_port, std::optional<std::string> target_host,
                        std::optional<std::uint16_t> target_port) {
  return {std::nullopt, SshForwardKind::Remote, std::move(bind_host), bind_port, std::move(target_host), target_port};
}

TEST(RemoteForwardList, HoldsOnlyRemoteForwardsWithATarget) {
  // Five entries go in and two stay: the second lacks a target host, the third a target port, and
  // the fourth is Local. The last stays, as an empty bind host and port 0 do not exclude it.
  const auto list = remote_forward_list({
      remote("127.0.0.1", 9000, "localhost", 80),
      remote("127.0.0.1", 9001, std::nullopt, 80),
      remote("127.0.0.1", 9002, "localhost", std::nullopt),
      {std::nullopt, SshForwardKind::Local, "127.0.0.1", 9003, "x", 1},
      remote("", 0, "localhost", 81),
  });
  ASSERT_EQ(list.size(), 2u);
  // The kept entries stay in their input order, so the fifth input becomes list[1].
  EXPECT_EQ(list[0].bind_port, 9000);
  EXPECT_EQ(list[1].target_port, 81);
}

TEST(RemoteForwardList, MatchesThePortAndTheHostOrAWildcard) {
  const auto list = remote_forward_list({
      remote("127.0.0.1", 9000, "first", 1),
      remote("localhost", 9000, "second", 2),
      remote("", 9001, "empty", 3),
      remote("*", 9002, "star", 4),
      remote("0.0.0.0", 9003, "any", 5),
      remote("127.0.0.1", 0, "zero", 6),
  });
  const std::vector<std::tuple<std::string, std::uint16_t, std::optional<std::string>>> cases = {
      {"127.0.0.1", 9000, "first"},
      {"localhost", 9000, "second"},
      {"::1", 9000, std::nullopt},
      {"192.0.2.1", 9001, "empty"},
      {"::", 9002, "star"},
      {"10.0.0.1", 9003, "any"},
      {"127.0.0.1", 9004, std::nullopt},
      // The server reports the port it picked, never the 0 that was asked.
      {"127.0.0.1", 40000, std::nullopt},
  };
  for (const auto& [address, port, target] : cases) {
    const auto found = match_remote_forward(list, address, port);
    // No match becomes nullopt, so one comparison serves the rows that expect a target and those
    // that expect none.
    EXPECT_EQ(found ? std::optional<std::string>(found->target_host) : std::nullopt, target) << address << ":" << port;
  }
}

}  // namespace
}  // namespace ssh
