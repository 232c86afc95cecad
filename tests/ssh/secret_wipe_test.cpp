// The secrets the page sends with `connect_ssh_host` and `sftp_acquire`
// do not outlive their use: the commands wipe what they decoded, the
// connection wipes its own copy when it ends.

#include <gtest/gtest.h>
#include <string.h>

#include <thread>

#include "tests/ssh/command_app.h"
#include "tests/ssh/memory_trace.h"

namespace ssh::testing {
namespace {

using nlohmann::json;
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

// A host's settings as the page sends them.
json host_json(const Sshd& sshd, json auth) {
  return {{"host_id", 7},
          {"label", "fixture"},
          {"hostname", "127.0.0.1"},
          {"port", sshd.port()},
          {"username", sshd.user()},
          {"auth", std::move(auth)},
          {"stored_fingerprint", sshd.host_fingerprint("ed25519")},
          {"forwards", json::array()}};
}

struct SecretCase {
  const char* label;
  json auth;
  // The key of the secret inside "auth".
  const char* secret_key;
};

// The request as the bridge hands it over, its secret set to `trace`.
commands::InvokeBody request_with(json args, const std::string& secret_key, const MemoryTrace& trace,
                                  std::string*& secret) {
  commands::InvokeBody body(std::move(args));
  json& root = std::get<json>(body);
  json& config = root.contains("args") ? root["args"]["config"] : root["config"];
  secret = &config["auth"][secret_key].get_ref<std::string&>();
  trace.write_into(*secret);
  return body;
}

// The request is the bridge's to wipe, not the command's.
void wipe_request(std::string* secret) { explicit_bzero(secret->data(), secret->size()); }

TEST(SecretWipeTest, TheSecretsACommandDecodedAreGoneOnceTheirConnectionHasEnded) {
  Sshd sshd(ssh_fixture::one_host_key("ed25519"));
  const std::vector<SecretCase> cases = {
      {"password", {{"kind", "password"}, {"password", ""}}, "password"},
      {"private key", {{"kind", "key"}, {"private_key", ""}, {"passphrase", nullptr}}, "private_key"},
      {"passphrase", {{"kind", "key"}, {"private_key", Sshd::client_key_text("ed25519", true)}, {"passphrase", ""}},
       "passphrase"},
  };
  for (const SecretCase& c : cases) {
    SCOPED_TRACE(c.label);
    {
      SCOPED_TRACE("connect_ssh_host");
      CommandApp app;
      MemoryTrace trace;
      std::string* secret = nullptr;
      const auto body = request_with(
          {{"args", {{"config", host_json(sshd, c.auth)}, {"cols", 80}, {"rows", 24}, {"cell_width_px", 8},
                     {"cell_height_px", 16}}}},
          c.secret_key, trace, secret);
      const commands::Reply reply = app.call(commands::handle_connect_ssh_host, "connect_ssh_host", body);
      wipe_request(secret);
      ASSERT_TRUE(reply.ok) << reply.json;
      const std::uint64_t tab_id = json::parse(reply.json).get<std::uint64_t>();
      ASSERT_TRUE(app.tabs.wait_exit(tab_id));
      app.tabs.registry->forget(tab_id);
      EXPECT_TRUE(gone_from_memory(trace, 30s));
    }
    {
      SCOPED_TRACE("sftp_acquire");
      CommandApp app;
      MemoryTrace trace;
      std::string* secret = nullptr;
      const auto body = request_with({{"config", host_json(sshd, c.auth)}}, c.secret_key, trace, secret);
      const commands::Reply reply = app.call(commands::handle_sftp_acquire, "sftp_acquire", body);
      wipe_request(secret);
      ASSERT_TRUE(reply.ok) << reply.json;
      ASSERT_TRUE(app.peer.wait_event("ssh:connect_error"));
      app.pool->release_sftp(*app.consumers, json::parse(reply.json).get<std::uint64_t>());
      EXPECT_TRUE(gone_from_memory(trace, 30s));
    }
  }
}

}  // namespace
}  // namespace ssh::testing
