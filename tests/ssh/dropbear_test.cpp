// Dropbear as the server: a shell tab logged in with a key and carrying a
// local forward, and a file panel logged in with a password that sends a
// file up and fetches it back.

#include <gtest/gtest.h>
#include <unistd.h>

#include "src/lib/tests/test_env.h"
#include "ssh/shell_task.h"
#include "tests/ssh/command_app.h"
#include "tests/ssh/shell_tab.h"
#include "tests/ssh_fixture/dropbear_fixture.h"

namespace ssh::testing {
namespace {

using nlohmann::json;
using ssh_fixture::Dropbear;

TEST(DropbearTest, AKeyLoginGivesAShellAndAForward) {
  Dropbear dropbear;
  Peer peer;
  // The config holds no stored fingerprint, so the login needs this answer to the host key
  // question.
  peer.answer_questions(true);
  auto pool = make_pool(peer);
  auto config = host_config(dropbear.port(), Dropbear::USER, key_auth(dropbear.client_key_text()));
  // Through the tunnel to the server's own port: its banner comes back.
  const std::uint16_t local_port = ssh_fixture::free_port();
  config.forwards.push_back(wire::SshForwardConfig{1, wire::SshForwardKind::Local, "127.0.0.1", local_port,
                                                   "127.0.0.1", dropbear.port()});
  ShellTab tab(*pool, config);
  ASSERT_TRUE(tab.wait_for(shell_lines::connected())) << tab.seen << dropbear.log();
  // The shell has to work out the product. An echo of the typed line shows the formula, so 42 can
  // come only from a shell that ran the command.
  tab.type("echo dropbear-$((6 * 7))\n");
  ASSERT_TRUE(tab.wait_for("dropbear-42\r\n")) << tab.seen;
  const auto question = peer.wait_event("ssh:host_key_first_connect", 1s);
  ASSERT_TRUE(question);
  EXPECT_EQ(question->payload["fingerprint"], dropbear.host_fingerprint());
  EXPECT_EQ(question->payload["algorithm"], "ssh-ed25519");
  // The server may write its line after the client is already connected, hence a wait and not a
  // single look.
  EXPECT_TRUE(dropbear.wait_for_log("Pubkey auth succeeded for '" + std::string(Dropbear::USER) + "'"));

  // The shell being connected does not yet mean that the forward listens, so its port is waited
  // for separately.
  ASSERT_TRUE(ssh_fixture::wait_loopback_listening(local_port));
  const int fd = ssh_fixture::connect_loopback(local_port);
  ASSERT_GE(fd, 0);
  std::string banner(64, '\0');
  // An SSH server sends its identification line without being asked, so the client can read at
  // once and has nothing to send.
  const ssize_t n = ::read(fd, banner.data(), banner.size());
  ::close(fd);
  ASSERT_GT(n, 0);
  EXPECT_EQ(banner.rfind("SSH-2.0-dropbear", 0), 0u) << banner;
  tab.close();
  EXPECT_TRUE(tab.wait_end());
}

TEST(DropbearTest, APasswordLoginCarriesAFileUpAndBackOverSftp) {
  Dropbear dropbear;
  CommandApp app;
  // The command takes its config as JSON, in the form the caller sends it. The fingerprint is
  // stored in it, so no question has to be answered.
  const json config = {{"host_id", 9},
                       {"label", "dropbear"},
                       {"hostname", "127.0.0.1"},
                       {"port", dropbear.port()},
                       {"username", Dropbear::USER},
                       {"auth", {{"kind", "password"}, {"password", Dropbear::PASSWORD}}},
                       {"stored_fingerprint", dropbear.host_fingerprint()},
                       {"forwards", json::array()}};
  const commands::Reply acquired = app.call(commands::handle_sftp_acquire, "sftp_acquire", json{{"config", config}});
  ASSERT_TRUE(acquired.ok) << acquired.json;
  // The reply is the number of the new consumer. It serves as the tabId of both transfers and is
  // handed back at the end.
  const std::uint64_t consumer = json::parse(acquired.json);
  // The reply to the acquire does not say whether SFTP can be used; this event does, and it may
  // also say no. The transfers must not start before it.
  const auto available = app.peer.wait_event("sftp:availability");
  ASSERT_TRUE(available) << dropbear.log();
  ASSERT_EQ(available->payload["available"], true) << dropbear.log();
  EXPECT_TRUE(dropbear.wait_for_log("Password auth succeeded for '" + std::string(Dropbear::USER) + "'"));

  lib::testing::TempDir local;
  std::string content;
  // The numbers do not repeat: 1 gives 7919, 2 gives 15838, and 127 wraps round to 5710. Lost,
  // doubled or swapped blocks therefore change the text, which at more than 200 KB does not fit in
  // one SFTP packet.
  for (int i = 0; i < 40000; ++i) content += std::to_string(i * 7919 % 1000003) + ",";
  lib::testing::write_text(local.path() / "up.txt", content);
  // The server runs on this machine, so its copy can be read straight from the disk, independently
  // of the download.
  const std::string remote = (dropbear.home() / "up.txt").string();
  const commands::Reply up = app.call(
      commands::handle_sftp_upload, "sftp_upload",
      json{{"tabId", consumer}, {"local", (local.path() / "up.txt").string()}, {"remote", remote}, {"transferId", 1}});
  ASSERT_TRUE(up.ok) << up.json;
  EXPECT_EQ(lib::testing::read_text(remote), content);
  const commands::Reply down = app.call(
      commands::handle_sftp_download, "sftp_download",
      json{{"tabId", consumer}, {"remote", remote}, {"local", (local.path() / "down.txt").string()}, {"transferId", 2}});
  ASSERT_TRUE(down.ok) << down.json;
  EXPECT_EQ(lib::testing::read_text(local.path() / "down.txt"), content);
  // Gives back what sftp_acquire took, while the pool and the consumers still exist.
  app.pool->release_sftp(*app.consumers, consumer);
}

}  // namespace
}  // namespace ssh::testing
