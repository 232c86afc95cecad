// The SOCKS5 exchange of a dynamic forward, byte by byte.

#include "ssh/forward/socks5_handshake.h"

#include <gtest/gtest.h>

namespace ssh {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Stage = Socks5Handshake::Stage;

struct Case {
  const char* label;
  // The greeting and the request run on without a gap, so the handshake has to find the border
  // itself from the lengths it reads.
  Bytes client;        // everything the client sends
  Bytes replies;       // everything it gets back before the channel opens
  Stage stage;         // where the exchange stops
  std::string result;  // Done: "host:port"; Failed: the failure text
};

// Feeds the bytes as a reader would: at most `wanted()` at a time.
Bytes run(Socks5Handshake& socks, const Bytes& client, std::size_t chunk) {
  Bytes replies;
  std::size_t at = 0;
  // A wanted() of 0 has to end the loop even with client bytes left over: n would be 0 and `at`
  // would never advance.
  while (at < client.size() && socks.wanted() > 0) {
    // With a chunk of 1 this is one byte per feed; with 512, more than any case here holds,
    // wanted() or the bytes left set the size.
    const std::size_t n = std::min({chunk, socks.wanted(), client.size() - at});
    socks.feed({client.data() + at, n});
    at += n;
    // Replies are taken after each feed and appended, so the result is the full reply stream in
    // order, however the input was cut.
    const Bytes reply = socks.take_reply();
    replies.insert(replies.end(), reply.begin(), reply.end());
  }
  return replies;
}

// The answer to the greeting: version 5, method 0, which means no authentication.
const Bytes CHOSEN = {0x05, 0x00};
Bytes reply(std::uint8_t code) { return socks5_reply(code); }
Bytes join(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(Socks5Handshake, ExchangesEndAsTheProtocolSays) {
  const Bytes greeting = {0x05, 0x01, 0x00};
  // Ports are big-endian: 0x01 0xBB is 256 + 187 = 443, and 0x1F 0x90 is 8080. A finished exchange
  // has sent CHOSEN and nothing more. An unsupported command or address type adds an error reply,
  // while a wrong version or a bad domain fails without one. A greeting that offers only
  // username/password, or no method at all, still gets CHOSEN.
  const std::vector<Case> cases = {
      {"IPv4 CONNECT", join(greeting, {0x05, 0x01, 0x00, 0x01, 10, 0, 0, 7, 0x01, 0xBB}), CHOSEN, Stage::Done,
       "10.0.0.7:443"},
      {"domain CONNECT", join(greeting, {0x05, 0x01, 0x00, 0x03, 4, 'h', 'o', 's', 't', 0x00, 0x50}), CHOSEN,
       Stage::Done, "host:80"},
      {"empty domain", join(greeting, {0x05, 0x01, 0x00, 0x03, 0, 0x00, 0x50}), CHOSEN, Stage::Done, ":80"},
      {"IPv6 loopback", join(greeting, {0x05, 0x01, 0x00, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0x1F, 0x90}),
       CHOSEN, Stage::Done, "::1:8080"},
      {"username/password offered only", {0x05, 0x01, 0x02, 0x05, 0x01, 0x00, 0x01, 127, 0, 0, 1, 0, 22}, CHOSEN,
       Stage::Done, "127.0.0.1:22"},
      {"no methods", {0x05, 0x00, 0x05, 0x01, 0x00, 0x01, 127, 0, 0, 1, 0, 22}, CHOSEN, Stage::Done, "127.0.0.1:22"},
      {"SOCKS4 greeting", {0x04, 0x01, 0x00, 0x50}, {}, Stage::Failed, "socks: not v5"},
      {"bad request version", join(greeting, {0x04, 0x01, 0x00, 0x01}), CHOSEN, Stage::Failed,
       "socks: bad request version"},
      {"BIND", join(greeting, {0x05, 0x02, 0x00, 0x01}), join(CHOSEN, reply(0x07)), Stage::Failed,
       "socks: unsupported command 2"},
      {"UDP ASSOCIATE", join(greeting, {0x05, 0x03, 0x00, 0x01}), join(CHOSEN, reply(0x07)), Stage::Failed,
       "socks: unsupported command 3"},
      {"ATYP 9", join(greeting, {0x05, 0x01, 0x00, 0x09}), join(CHOSEN, reply(0x08)), Stage::Failed,
       "socks unknown atyp 9"},
      {"domain not UTF-8", join(greeting, {0x05, 0x01, 0x00, 0x03, 2, 0xC3, 0x28, 0, 80}), CHOSEN, Stage::Failed,
       "socks domain not utf-8"},
      {"NUL inside a domain", join(greeting, {0x05, 0x01, 0x00, 0x03, 3, 'a', 0, 'b', 0, 80}), CHOSEN, Stage::Failed,
       "socks domain not utf-8"},
  };
  for (const Case& c : cases) {
    // Single bytes show that a field split over many reads is put together again; large chunks
    // show that nothing past the wanted bytes is needed.
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{512}}) {
      SCOPED_TRACE(std::string(c.label) + (chunk == 1 ? ", byte by byte" : ", all at once"));
      Socks5Handshake socks;
      EXPECT_EQ(run(socks, c.client, chunk), c.replies);
      // Stops the test on a wrong stage, because the expected stage decides below whether host and
      // port or the failure text is read.
      ASSERT_EQ(socks.stage(), c.stage);
      const std::string result =
          c.stage == Stage::Done ? socks.host() + ":" + std::to_string(socks.port()) : socks.failure();
      EXPECT_EQ(result, c.result);
    }
  }
}

TEST(Socks5Handshake, AStreamThatEndsEarlyNamesTheFieldItWasReading) {
  // Each stream stops inside a different field. 05 02 00 promises two methods and brings one; 05
  // 00 promises none, so reading goes straight on to the request, where 05 01 is half of the
  // four-byte head. The address type in that head then selects the IPv4, domain or IPv6 field.
  const std::vector<std::pair<Bytes, std::string>> cases = {
      {{}, "socks read greeting: early eof"},
      {{0x05, 0x02, 0x00}, "socks read methods: early eof"},
      {{0x05, 0x00, 0x05, 0x01}, "socks read request: early eof"},
      {{0x05, 0x00, 0x05, 0x01, 0x00, 0x01, 127}, "socks ipv4: early eof"},
      {{0x05, 0x00, 0x05, 0x01, 0x00, 0x03}, "socks domain len: early eof"},
      {{0x05, 0x00, 0x05, 0x01, 0x00, 0x03, 5, 'a'}, "socks domain: early eof"},
      {{0x05, 0x00, 0x05, 0x01, 0x00, 0x04, 0, 0}, "socks ipv6: early eof"},
      {{0x05, 0x00, 0x05, 0x01, 0x00, 0x01, 127, 0, 0, 1, 0}, "socks port: early eof"},
  };
  for (const auto& [bytes, text] : cases) {
    Socks5Handshake socks;
    run(socks, bytes, 512);
    // The caller supplies the reason and the handshake puts the name of the pending field before
    // it, as in "socks port: early eof".
    EXPECT_EQ(socks.read_failure("early eof"), text);
  }
}

}  // namespace
}  // namespace ssh
