// The SFTP commands as the page invokes them: JSON in, JSON out, through
// the dispatcher, on a real sshd.
#include <gtest/gtest.h>

#include <filesystem>

#include "commands/tests/dispatch_harness.h"
#include "lib/tests/test_env.h"
#include "tests/sftp_ssh/sftp_peer.h"

namespace ssh::testing {
namespace {

namespace fs = std::filesystem;
using commands::testing::DispatchHarness;
using lib::testing::TempDir;
using lib::testing::write_text;
using ssh_fixture::Sshd;

// The host as the page sends it, logging in with the fixture's key.
nlohmann::json host_json(const Sshd& sshd) {
  // The stored fingerprint is that of the ed25519 host key, the one key sftp_server() gives the
  // fixture, so it has to match what the server shows at login.
  return {{"host_id", 7},
          {"label", "fixture"},
          {"hostname", "127.0.0.1"},
          {"port", sshd.port()},
          {"username", sshd.user()},
          {"auth", {{"kind", "key"}, {"private_key", Sshd::client_key_text("ed25519")}, {"passphrase", nullptr}}},
          {"forwards", nlohmann::json::array()},
          {"disable_sftp", false},
          {"disable_ssh", false},
          {"stored_fingerprint", sshd.host_fingerprint("ed25519")}};
}

TEST(SftpCommandsTest, AcquireListAndReleaseThroughTheDispatcher) {
  Sshd sshd(sftp_server());
  SftpPeer peer;
  // The commands run on the peer's own pool and consumer map, so peer.availability() sees the
  // events of a consumer acquired here. Such an id never enters peer.acquired, so the peer's
  // destructor will not release it: the test does so itself further down.
  DispatchHarness harness([&](commands::AppState& state) {
    state.sftp_pool = peer.pool;
    state.consumers = peer.consumers;
  });
  TempDir dir;
  write_text(dir.path() / "notes.txt", "hello");
  fs::create_directory(dir.path() / "docs");

  auto acquired = harness.call("sftp_acquire", nlohmann::json{{"config", host_json(sshd)}}.dump(), "window-3");
  ASSERT_TRUE(acquired.ok) << acquired.error();
  const std::uint64_t id = acquired.value.get<std::uint64_t>();
  auto event = peer.availability(id);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->label, "window-3");
  // Comparing the dumped text pins the order of the keys and rules out additional ones.
  EXPECT_EQ(event->payload.dump(), R"({"tab_id":)" + std::to_string(id) + R"(,"available":true})");

  const std::string tab = std::to_string(id);
  auto listing = harness.call("sftp_list_dir", R"({"tabId":)" + tab + R"(,"path":")" + dir.path().string() + R"("})");
  ASSERT_TRUE(listing.ok) << listing.error();
  ASSERT_EQ(listing.value.size(), 2u);
  // The same listing is fetched again as raw text, since the order of the fields is what gets
  // checked next.
  const commands::Reply raw = DispatchHarness::reply_of(harness.send(
      "sftp_list_dir", commands::InvokeBody(nlohmann::json{{"tabId", id}, {"path", dir.path().string()}})));
  // ordered_json keeps keys as they were written; plain nlohmann::json would sort them by name and
  // hide their order.
  const auto in_order = nlohmann::ordered_json::parse(raw.json);
  std::vector<std::string> keys;
  for (const auto& [key, value] : in_order[0].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "path", "is_dir", "is_symlink", "size", "mtime", "mode"}));
  EXPECT_EQ(listing.value[0]["name"], "docs");
  EXPECT_EQ(listing.value[1]["path"], (dir.path() / "notes.txt").string());
  EXPECT_EQ(listing.value[1]["size"], 5);

  auto realpath = harness.call("sftp_realpath", R"({"tabId":)" + tab + R"(,"path":"."})");
  ASSERT_TRUE(realpath.ok) << realpath.error();
  // "." resolves to the directory where the login starts, so this holds when the tests run as the
  // login user with that user's HOME. The expected side is canonical because the server resolves
  // symlinks.
  EXPECT_EQ(realpath.value, fs::canonical(std::getenv("HOME")).string());
  auto made = harness.call("sftp_mkdir", R"({"tabId":)" + tab + R"(,"path":")" + (dir.path() / "new").string() + R"("})");
  // A command without a result answers JSON null.
  EXPECT_TRUE(made.ok && made.value.is_null()) << made.error();
  auto missing = harness.call("sftp_stat", R"({"tabId":)" + tab + R"(,"path":")" + (dir.path() / "none").string() + R"("})");
  EXPECT_EQ(missing.error(), "ssh error: sftp: No such file");
  // A missing argument is refused with the dispatcher's own wording, without the "ssh error: "
  // prefix of a failed request.
  EXPECT_EQ(harness.call("sftp_stat", R"({"tabId":)" + tab + "}").error(),
            "invalid args `path` for command `sftp_stat`: command sftp_stat missing required key path");

  // The id returned by sftp_acquire is called `consumerId` here and `tabId` in the requests.
  auto released = harness.call("sftp_release", R"({"consumerId":)" + tab + "}");
  EXPECT_TRUE(released.ok && released.value.is_null());
  EXPECT_EQ(harness.call("sftp_list_dir", R"({"tabId":)" + tab + R"(,"path":"/"})").error(),
            "ssh error: SFTP is not available on this connection");
  EXPECT_TRUE(harness.call("sftp_release", R"({"consumerId":)" + tab + "}").ok) << "an unknown id is no error";
}

}  // namespace
}  // namespace ssh::testing
