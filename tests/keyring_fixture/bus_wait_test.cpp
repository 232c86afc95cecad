// The keyring fixture starts its session bus and waits until the bus
// answers, not merely until its socket file exists: a bus that drops the
// first connection it accepts is waited for, not reported unreachable.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include "keyring_session.h"
#include "process/child_spawn.h"

namespace tolmo::testing {
namespace {

TEST(KeyringFixtureBus, ABusThatDropsItsFirstConnectionIsWaitedFor) {
  const lib::testing::TempDir dir;
  const std::filesystem::path socket = dir.path() / "bus";
  const std::string address = "unix:path=" + socket.string();
  const std::string config = write_bus_config(dir.path(), address);
  auto bus = process::spawn_child(TOLMO_PYTHON,
                                  {TOLMO_LATE_BUS, socket.string(), "dbus-daemon", "--nofork", "--nopidfile",
                                   "--config-file=" + config},
                                  {}, process::ChildStdio{true, -1, -1});
  ASSERT_TRUE(bus.ok()) << lib::to_string(bus.error());
  EXPECT_NO_THROW(wait_for_bus(address));
  ::kill(bus.value(), SIGTERM);
  ::waitpid(bus.value(), nullptr, 0);
}

}  // namespace
}  // namespace tolmo::testing
