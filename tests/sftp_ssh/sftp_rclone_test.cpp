// Transfers with rclone's SFTP server, which answers a 64 KiB READ with
// 32 KiB and has only the plain RENAME.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "lib/tests/test_env.h"
#include "tests/sftp_fixture/rclone_server.h"
#include "tests/sftp_ssh/sftp_peer.h"

namespace ssh::testing {
namespace {

namespace fs = std::filesystem;
using lib::testing::TempDir;

void write_random(const fs::path& path, std::size_t size, unsigned seed) {
  std::mt19937_64 gen(seed);
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    const std::uint64_t word = gen();
    std::memcpy(&bytes[i], &word, 8);
  }
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string sha256_of(const fs::path& path) {
  const std::string out = ssh_fixture::run("sha256sum " + ssh_fixture::shell_quote(path.string()));
  return out.substr(0, out.find(' '));
}

TEST(RcloneSftpTest, SixtyFourMebibytesGoBothWaysWhole) {
  TempDir served;
  TempDir local;
  // Not a multiple of the server's 32 KiB: the last answer is short too.
  constexpr std::size_t size = (64 << 20) + 12345;
  write_random(served.path() / "down.bin", size, 1);
  write_random(local.path() / "up.bin", size, 2);
  write_random(served.path() / "up.bin", 1000, 3);
  sftp_fixture::RcloneServer rclone(served.path());
  SftpPeer peer;
  const auto id = peer.acquire(host_config(rclone.port(), "tolmo", key_auth(ssh_fixture::Sshd::client_key_text("ed25519")),
                                           rclone.host_fingerprint()));
  ASSERT_TRUE(peer.wait_available(id)) << rclone.log();

  auto downloaded = peer.download(id, "/down.bin", (local.path() / "down.bin").string(), 1);
  ASSERT_TRUE(downloaded) << display(downloaded);
  EXPECT_EQ(sha256_of(local.path() / "down.bin"), sha256_of(served.path() / "down.bin"));
  EXPECT_EQ(peer.progress(1).back()["transferred"], size);

  // Over an existing file: with the plain RENAME the old one moves aside
  // and goes once the new one is in place.
  auto uploaded = peer.upload(id, (local.path() / "up.bin").string(), "/up.bin", 2);
  ASSERT_TRUE(uploaded) << display(uploaded);
  EXPECT_EQ(sha256_of(served.path() / "up.bin"), sha256_of(local.path() / "up.bin"));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(served.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"down.bin", "up.bin"}));
}

}  // namespace
}  // namespace ssh::testing
