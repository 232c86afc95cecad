// The server's key against the stored fingerprint, and the user's answer
// to a first connect, against a real sshd.

#include <gtest/gtest.h>

#include <thread>

#include "ssh/connect_attempt.h"
#include "tests/ssh/ssh_test_support.h"

namespace ssh::testing {
namespace {

using ssh_fixture::Sshd;

// Runs connects against sshd instances with one host key each and checks the result, the events on
// the Peer and the server's log together. A config without a fingerprint leads to a first-connect
// question, which a test answers through the Peer's prompts while the connect is still pending; a
// config with one is settled by comparison alone. Tests that answer by hand therefore start with
// ensure_connected and hold its future, since waiting for the result first would leave the
// question unanswered.
constexpr const char* REFUSED_KEY = "ssh error: connect: Unknown server key";

// Leaving the fingerprint out makes the host unknown, so the connect asks the user; passing one
// makes it a known host.
wire::SshConnectConfig ed25519_host(const Sshd& sshd, std::optional<std::string> fingerprint = std::nullopt) {
  return host_config(sshd, key_auth(Sshd::client_key_text("ed25519")), std::move(fingerprint));
}

std::string lower(std::string text) {
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF, which a plain char may hold.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

TEST(HostKeyTest, TheUsersAnswerDecidesAFirstConnect) {
  Sshd sshd(ssh_fixture::one_host_key("ed25519"));
  struct Case {
    const char* label;
    std::optional<bool> answer;  // none: nobody answers
    std::string error;
  };
  // The cases share one sshd and its log keeps growing, so each refusal waits for one more line
  // than the last: "declined" passes 1, "left unanswered" passes 2.
  std::size_t refused = 0;
  const std::vector<Case> cases = {
      {"accepted", true, ""},
      {"declined", false, REFUSED_KEY},
      {"left unanswered", std::nullopt, REFUSED_KEY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Peer peer;
    auto clock = std::make_shared<ManualClock>();
    peer.clock = clock;
    PooledConnection conn(ed25519_host(sshd), peer.services());
    auto pending = ensure_connected(conn);
    // The answer has to wait for this event: with no question open, it would be delivered to
    // nobody.
    const auto question = peer.wait_event("ssh:host_key_first_connect");
    ASSERT_TRUE(question);
    if (c.answer) {
      EXPECT_TRUE(commands::ssh_confirm_host_key(*peer.prompts, 7, *c.answer, std::nullopt).ok());
    } else {
      // Stops one second short of the limit and gives the connect 200 ms of real time to end too
      // early; the last second then has to end it.
      clock->advance(HOST_KEY_QUESTION_LIMIT - 1s);
      EXPECT_EQ(pending.wait_for(200ms), std::future_status::timeout) << "refused before its time";
      clock->advance(1s);
    }
    ASSERT_EQ(pending.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(pending.get().error, c.error);
    // The question is gone whatever ended it; a late answer changes nothing.
    EXPECT_EQ(peer.prompts->answer(7, true), HostKeyPrompts::Delivery::NoQuestion);
    // Unlike the prompts' own NoQuestion result, the command reports success when nothing is being
    // asked, so a late click shows the user no error.
    EXPECT_TRUE(commands::ssh_confirm_host_key(*peer.prompts, 7, true, std::nullopt).ok());
    if (!c.error.empty()) {
      EXPECT_TRUE(sshd.wait_for_log("Received disconnect from", 10s, ++refused)) << sshd.log();
      const auto reported = peer.wait_event("ssh:connect_error", 5s);
      ASSERT_TRUE(reported);
      EXPECT_EQ(reported->payload["kind"], "other");
    }
  }
}

TEST(HostKeyTest, AStoredFingerprintMustMatchByteForByte) {
  Sshd sshd(ssh_fixture::one_host_key("rsa"));
  const std::string fingerprint = sshd.host_fingerprint("rsa");
  // 7 characters of "SHA256:" plus 43 of base64: a 32-byte digest has 256 bits, which at 6 bits a
  // character takes 43 without padding.
  ASSERT_EQ(fingerprint.size(), 50u);
  ASSERT_EQ(fingerprint.rfind("SHA256:", 0), 0u);
  struct Case {
    const char* label;
    std::string stored;
    bool trusted;
  };
  // Only the part after the 7-character prefix is lowered, so that case differs in the digest text
  // alone; base64 is case-sensitive. "another key" is a well-formed fingerprint of a key this sshd
  // does not offer.
  const std::vector<Case> cases = {
      {"same", fingerprint, true},
      {"other letter case", "SHA256:" + lower(fingerprint.substr(7)), false},
      {"trailing space", fingerprint + " ", false},
      {"another key", sshd.host_fingerprint("ed25519"), false},
  };
  std::size_t refused = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Peer peer;
    PooledConnection conn(ed25519_host(sshd, c.stored), peer.services());
    const ConnectResult result = connect_now(conn);
    EXPECT_EQ(result.error, c.trusted ? "" : REFUSED_KEY);
    // A refused key ends the connection with a disconnect message, which
    // sshd logs as received; a dropped socket would read "Connection closed".
    if (!c.trusted) {
      EXPECT_TRUE(sshd.wait_for_log("Received disconnect from", 10s, ++refused)) << sshd.log();
    }
    EXPECT_EQ(peer.count("ssh:host_key_first_connect"), 0u) << "a known host is never asked about";
    if (c.trusted) {
      EXPECT_EQ(peer.count("ssh:host_key_mismatch"), 0u);
      continue;
    }
    const auto mismatch = peer.wait_event("ssh:host_key_mismatch", 1s);
    ASSERT_TRUE(mismatch);
    // received_fp is the server's real fingerprint in each refused case, while stored_fp comes
    // back exactly as configured, trailing space included.
    EXPECT_EQ(mismatch->payload.dump(), nlohmann::ordered_json({{"tab_id", 0},
                                                                {"host_id", 7},
                                                                {"stored_fp", c.stored},
                                                                {"received_fp", fingerprint},
                                                                {"algorithm", "ssh-rsa"}})
                                            .dump());
  }
}

TEST(HostKeyTest, ANewerQuestionReplacesTheOlderOneAndOutlivesIt) {
  Sshd sshd(ssh_fixture::one_host_key("ecdsa"));
  Peer peer;
  PooledConnection first(ed25519_host(sshd), peer.services());
  auto first_pending = ensure_connected(first);
  ASSERT_TRUE(peer.wait_event("ssh:host_key_first_connect"));
  // Both connections use the same Peer, and so the same prompts, and the same host id 7; that is
  // what makes their questions collide.
  PooledConnection second(ed25519_host(sshd), peer.services());
  auto second_pending = ensure_connected(second);
  // The first wait ends at once as a refusal when the second question comes.
  ASSERT_EQ(first_pending.wait_for(30s), std::future_status::ready);
  EXPECT_EQ(first_pending.get().error, REFUSED_KEY);
  ASSERT_TRUE(peer.emitter->wait_for(
      [](const RecordedEvent& e) { return e.name == "ssh:host_key_first_connect"; }, 30s));
  // Waits for a second event by count, as the first connection's question has the same name; 6000
  // rounds of 10 ms allow about a minute.
  for (int i = 0; i < 6000 && peer.count("ssh:host_key_first_connect") < 2; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_GE(peer.count("ssh:host_key_first_connect"), 2u) << "the second question never came";
  // The older question's end left the newer one in place. An answer that
  // names another key does not settle it.
  const auto wrong = commands::ssh_confirm_host_key(*peer.prompts, 7, true, std::string("SHA256:not-this-key"));
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(lib::to_string(wrong.error()), "ssh error: host key SHA256:not-this-key is not the one in question");
  // The rejected answer must leave the question open, neither accepting nor refusing it, so that
  // the right fingerprint can still settle it below.
  EXPECT_EQ(second_pending.wait_for(300ms), std::future_status::timeout);
  EXPECT_TRUE(commands::ssh_confirm_host_key(*peer.prompts, 7, true, sshd.host_fingerprint("ecdsa")).ok());
  ASSERT_EQ(second_pending.wait_for(30s), std::future_status::ready);
  EXPECT_EQ(second_pending.get().error, "");
}

TEST(HostKeyTest, AnAcceptedKeyIsNotAskedAboutAgainOnReconnectsOrReKeys) {
  // The server re-keys after every megabyte.
  Sshd sshd(ssh_fixture::one_host_key("ed25519", {"RekeyLimit 1M"}));
  Peer peer;
  // Set before connecting, because connect_now returns only with the result and the test could not
  // answer in between.
  peer.answer_questions(true);
  PooledConnection conn(ed25519_host(sshd), peer.services());
  const ConnectResult first = connect_now(conn);
  ASSERT_TRUE(first.generation);
  ChannelOpened shell = open_now(conn, *first.generation, ChannelRequest{ChannelRequest::Shell{}});
  ASSERT_TRUE(shell.channel) << shell.error;
  // A terminal may echo the typed line, which holds the expression and not its value; only the
  // command's output contains "pushed-42". "still-2" below works the same way.
  type(*shell.channel, "head -c 8388608 /dev/zero | tr '\\0' x | wc -c; echo pushed-$((6*7))\n");
  EXPECT_NE(read_until(*shell.channel, "pushed-42", 60s).find("pushed-42"), std::string::npos);
  type(*shell.channel, "echo still-$((1+1))\n");
  EXPECT_NE(read_until(*shell.channel, "still-2").find("still-2"), std::string::npos);
  // A lost session comes back with the accepted key, unasked.
  sshd.kill_sessions();
  ASSERT_TRUE(peer.wait_event("ssh:reconnecting"));
  for (int i = 0; i < 100 && peer.count("ssh:connected") < 2; ++i) std::this_thread::sleep_for(100ms);
  EXPECT_EQ(peer.count("ssh:connected"), 2u);
  // The config still has no fingerprint, so the reconnect depends on the key accepted the first
  // time; if that were forgotten, this count would be 2.
  EXPECT_EQ(peer.count("ssh:host_key_first_connect"), 1u);
  EXPECT_EQ(peer.count("ssh:host_key_mismatch"), 0u);
}

TEST(HostKeyTest, AnAnswerThatOutlastsTheLoginGraceTimeStillConnects) {
  Sshd sshd(ssh_fixture::one_host_key("ed25519", {"LoginGraceTime 2"}));
  Peer peer;
  PooledConnection conn(ed25519_host(sshd), peer.services());
  auto pending = ensure_connected(conn);
  ASSERT_TRUE(peer.wait_event("ssh:host_key_first_connect"));
  // The user takes longer than the server waits for a login: its
  // per-connection process gives up.
  ASSERT_FALSE(sshd.session_processes().empty());
  // Allows up to 10 seconds for the 2-second grace time to run out.
  for (int i = 0; i < 100 && !sshd.session_processes().empty(); ++i) std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(sshd.session_processes().empty());
  EXPECT_TRUE(commands::ssh_confirm_host_key(*peer.prompts, 7, true, std::nullopt).ok());
  ASSERT_EQ(pending.wait_for(30s), std::future_status::ready);
  // The process that asked for the login is gone by now, so success takes a fresh session, and the
  // count of one question shows that the answer carried over to it.
  EXPECT_EQ(pending.get().error, "");
  EXPECT_EQ(peer.count("ssh:host_key_first_connect"), 1u);
}

}  // namespace
}  // namespace ssh::testing
