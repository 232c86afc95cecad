// The updater against a loopback HTTPS server with a test certificate and a
// test signing key.
#include "shell/updater/updater.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "shell/tests/support/test_signing_key.h"

extern char** environ;

namespace shell {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Runs https_server.py as a child process for as long as the object lives. The constructor returns
// once the child has printed its port, so url() is usable right after it.
class HttpsServer {
 public:
  explicit HttpsServer(const fs::path& root) : root_(root) {
    fs::create_directories(root_ / "www");
    // The subject alternative name must hold the IP address because url() addresses the server by
    // it, and -nodes leaves the key without a passphrase, which nobody could type here.
    const std::string make_cert = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1"
                                  " -subj /CN=localhost -addext subjectAltName=IP:127.0.0.1 -keyout " +
                                  (root_ / "key.pem").string() + " -out " + cert().string() + " 2>/dev/null";
    if (std::system(make_cert.c_str()) != 0) throw std::runtime_error("openssl could not make a test certificate");
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the write end of the pipe, which is how its port number
    // gets back.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string script = std::string(TOLMO_TEST_SOURCE_DIR) + "/https_server.py";
    // Named strings keep the pointers in argv valid until the spawn call has returned.
    const std::string www = (root_ / "www").string(), crt = cert().string(), key = (root_ / "key.pem").string();
    const char* argv[] = {"python3", script.c_str(), www.c_str(), crt.c_str(), key.c_str(), nullptr};
    if (posix_spawnp(&pid_, "python3", &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
      throw std::runtime_error("python3 could not start");
    }
    posix_spawn_file_actions_destroy(&actions);
    // Without this close the parent would hold a write end itself, and the read below would wait
    // forever if the child ended without printing a port.
    close(out[1]);
    FILE* f = fdopen(out[0], "r");
    if (std::fscanf(f, "%d", &port_) != 1) throw std::runtime_error("the HTTPS server reported no port");
    std::fclose(f);
  }
  // Waiting after the signal reaps the child, so it is gone before the fixture deletes the folder
  // it was given.
  ~HttpsServer() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }

  fs::path cert() const { return root_ / "cert.pem"; }
  fs::path www() const { return root_ / "www"; }
  std::string url(const std::string& path, const char* scheme = "https") const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + "/" + path;
  }

 private:
  fs::path root_;
  pid_t pid_ = -1;
  int port_ = 0;
};

struct UpdaterHttps : ::testing::Test {
  fs::path root;
  std::unique_ptr<HttpsServer> server;
  testing::TestSigningKey key;
  const std::string package = std::string(300000, 'T') + "tolmo 0.7.6";

  void SetUp() override {
    // mkdtemp replaces the X's in place, so it needs a writable string.
    std::string t = (fs::temp_directory_path() / "tolmo-updater-XXXXXX").string();
    root = mkdtemp(t.data());
    server = std::make_unique<HttpsServer>(root);
    write(server->www() / "tolmo.AppImage", package);
    write(root / "Tolmo.AppImage", "old program");
  }
  void TearDown() override {
    server.reset();
    fs::remove_all(root);
  }

  // The signature is passed in rather than made here, so a test can pair the served package with
  // one made for other text. Call it before check, which fetches this manifest.
  void publish(const std::string& version, const std::string& signature) {
    const nlohmann::json manifest = {
        {"version", version},
        {"notes", "Release notes"},
        {"pub_date", "2026-12-15T00:00:00Z"},
        {"platforms", {{"linux-x86_64", {{"url", server->url("tolmo.AppImage")}, {"signature", signature}}}}}};
    write(server->www() / "latest.json", manifest.dump());
  }

  UpdaterConfig config(const std::string& endpoint) {
    UpdaterConfig c;
    c.endpoints = {endpoint};
    c.pubkey = key.pubkey_setting();
    // Version 0.7.5 makes a published 0.7.6 an update and a published 0.7.5 none.
    c.current = {0, 7, 5};
    c.install_target = (root / "Tolmo.AppImage").string();
    // The test certificate is self-signed, so the updater has to be told to accept it.
    c.ca_file = server->cert().string();
    return c;
  }
};

TEST_F(UpdaterHttps, InstallsAGenuineUpdateIntoTheTargetCopy) {
  publish("0.7.6", key.signature_setting(package));
  Updater updater(config(server->url("latest.json")));
  std::string error;
  const auto found = updater.check(error);
  ASSERT_TRUE(found) << error;
  EXPECT_EQ(*found, (nlohmann::json{{"version", "0.7.6"}, {"currentVersion", "0.7.5"},
                                    {"date", "2026-12-15T00:00:00Z"}, {"body", "Release notes"}}));
  std::optional<std::uint64_t> length;
  // Summed over the calls, since the body may arrive in several pieces; it must reach 300,011, the
  // 300,000 filler bytes plus the 11 of the closing text.
  std::size_t received = 0;
  int starts = 0;
  FetchProgress progress{[&](std::optional<std::uint64_t> l) { length = l, ++starts; },
                         [&](std::size_t n) { received += n; }};
  ASSERT_TRUE(updater.download(progress, error)) << error;
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(length, package.size());
  EXPECT_EQ(received, package.size());
  ASSERT_TRUE(updater.install(error)) << error;
  EXPECT_EQ(read(root / "Tolmo.AppImage"), package);
}

TEST_F(UpdaterHttps, RefusesAPackageWithABadSignature) {
  // Signed with the right key but over other text, so the mismatch with the content is the sole
  // reason to refuse.
  publish("0.7.6", key.signature_setting("a different package"));
  Updater updater(config(server->url("latest.json")));
  std::string error;
  ASSERT_TRUE(updater.check(error)) << error;
  EXPECT_FALSE(updater.download({}, error));
  EXPECT_EQ(error, "update 0.7.6 refused: the update package does not match its signature");
  // The refused download must leave nothing behind that install would accept, and the target keeps
  // what SetUp wrote.
  EXPECT_FALSE(updater.install(error));
  EXPECT_EQ(error, "no verified update is downloaded");
  EXPECT_EQ(read(root / "Tolmo.AppImage"), "old program");
}

TEST_F(UpdaterHttps, SameVersionIsNoUpdate) {
  publish("0.7.5", key.signature_setting(package));
  Updater updater(config(server->url("latest.json")));
  std::string error;
  const auto found = updater.check(error);
  ASSERT_TRUE(found) << error;
  // A JSON null inside the optional means the check worked and found nothing newer; an empty
  // optional means the check failed.
  EXPECT_TRUE(found->is_null());
  EXPECT_FALSE(updater.download({}, error));
  EXPECT_EQ(error, "no update was found to download");
}

TEST_F(UpdaterHttps, FailedChecksNameTheCause) {
  publish("0.7.6", key.signature_setting(package));
  struct Case {
    const char* what;
    std::string endpoint;
    bool trust_test_cert;
    const char* expected_part;
  } cases[] = {
      {"plain HTTP", server->url("latest.json", "http"), true, "Unsupported protocol"},
      {"untrusted certificate", server->url("latest.json"), false, "certificate"},
      {"missing manifest", server->url("nothing.json"), true, "server returned 404"},
  };
  for (const auto& c : cases) {
    UpdaterConfig cfg = config(c.endpoint);
    // Clearing ca_file takes away the trust in the test certificate, leaving the rest of the setup
    // unchanged.
    if (!c.trust_test_cert) cfg.ca_file.clear();
    Updater updater(cfg);
    std::string error;
    EXPECT_FALSE(updater.check(error)) << c.what;
    EXPECT_TRUE(error.starts_with("update check failed: GET " + c.endpoint)) << error;
    EXPECT_NE(error.find(c.expected_part), std::string::npos) << c.what << ": " << error;
  }
}

}  // namespace
}  // namespace shell
