// Strict reading: every malformed header, foreign recipient, tampered MAC
// and damaged payload is refused with its own text.
#include <gtest/gtest.h>

#include <algorithm>

#include "age/age_file.h"
#include "age/decryptor.h"
#include "age/scrypt_stanza.h"
#include "age/tests/age_test_support.h"

namespace {

using age::testing::Bytes;
using age::testing::bytes_of;
using age::testing::kFast;
using age::testing::outcome;
using age::testing::pattern;
using age::testing::text_of;

constexpr std::string_view kPass = "pass phrase";

// A sealed file split after its MAC line, so that a case can damage the header or the payload and
// leave the other as it was.
struct Sealed {
  std::string header;  // the text header, MAC line included
  std::string payload;
  std::string whole() const { return header + payload; }
};

// Seals `size` pattern bytes and splits the result. A failed encryption is reported with EXPECT,
// because ASSERT cannot be used in a function that returns a value.
Sealed seal(std::size_t size) {
  auto file = age::age_encrypt(pattern(size), kPass, kFast);
  EXPECT_TRUE(file);
  const std::string text = text_of(file.value());
  const std::size_t mac = text.find("\n--- ");
  // The search starts one past the newline that was matched before "---", so it finds the newline
  // ending the MAC line. The final + 1 keeps that newline in the header.
  const std::size_t end = text.find('\n', mac + 1) + 1;
  return {text.substr(0, end), text.substr(end)};
}

std::string decrypt(const std::string& file) { return outcome(age::age_decrypt(bytes_of(file), kPass)); }

// Changes the first occurrence only. If `from` is missing the test fails, so a case cannot quietly
// run on an unchanged header.
std::string replace(std::string text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

// The lines of a one-stanza header: version, stanza, body, MAC.
struct HeaderLines {
  std::string version, stanza, body, mac;
  // Relies on the body taking one line, which holds for seal(): 32 bytes are 43 characters of
  // base64, below the 64-column limit. The stored lines lack their newlines, so the cases add them
  // back.
  explicit HeaderLines(const std::string& header) {
    std::size_t at = 0;
    for (std::string* line : {&version, &stanza, &body, &mac}) {
      const std::size_t end = header.find('\n', at);
      *line = header.substr(at, end - at);
      at = end + 1;
    }
  }
};

TEST(AgeParse, MalformedHeadersAreRefusedOnOpening) {
  const Sealed file = seal(10);
  const HeaderLines h(file.header);
  const std::string v = h.version + "\n";
  const std::string stanza = h.stanza + "\n" + h.body + "\n";
  // The body's last character with an unused low bit set: not canonical.
  std::string loose_body = h.body;
  // A character's position here is its 6-bit value. 43 characters carry 258 bits for 256 bits of
  // body, so the last one has two spare bits that must be zero; flipping the lowest turns 'E' (4)
  // into 'F' (5) without changing the decoded bytes.
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  loose_body.back() = alphabet[alphabet.find(loose_body.back()) ^ 1];
  // Each added stanza is well formed with an empty body, so the length is the only thing wrong
  // with this header.
  std::string long_header = v;
  while (long_header.size() <= 70000) long_header += "-> grease\n\n";

  // Cases that keep the MAC line keep the original one, which no longer fits the changed header.
  // The expected texts therefore also show that the form of the header is judged before its MAC.
  const struct {
    std::string name;
    std::string file;
    std::string error;
  } cases[] = {
      {"empty", "", "age open: the file is empty"},
      {"other data", "PK\x03\x04 not age", "age open: not an age v1 file"},
      {"other version", "age-encryption.org/v2\n" + stanza + h.mac + "\n", "age open: not an age v1 file"},
      {"carriage return", "age-encryption.org/v1\r\n" + stanza + h.mac + "\n", "age open: not an age v1 file"},
      {"armored", "-----BEGIN AGE ENCRYPTED FILE-----\nYWdlLWVuY3J5cHRpb24ub3JnL3YxCg==\n-----END AGE ENCRYPTED FILE-----\n",
       "age open: armored age files are not supported"},
      {"version line only", v, "age open: the header is cut short"},
      {"cut in the body", file.header.substr(0, file.header.find(h.body) + 10), "age open: the header is cut short"},
      {"cut before the MAC line ends", file.header.substr(0, file.header.size() - 1),
       "age open: the header is cut short"},
      {"double space", v + replace(stanza, "-> scrypt", "->  scrypt") + h.mac + "\n" + file.payload,
       "age open: stanza line has an empty or non-ASCII argument"},
      {"trailing space", v + replace(stanza, "\n", " \n") + h.mac + "\n" + file.payload,
       "age open: stanza line has an empty or non-ASCII argument"},
      {"arrow without space", v + replace(stanza, "-> ", "->") + h.mac + "\n", "age open: malformed header line"},
      {"non-canonical body", v + h.stanza + "\n" + loose_body + "\n" + h.mac + "\n" + file.payload,
       "age open: stanza body is not canonical base64"},
      {"padded body", v + h.stanza + "\n" + h.body + "=\n" + h.mac + "\n" + file.payload,
       "age open: stanza body is not canonical base64"},
      {"body line too long", v + h.stanza + "\n" + std::string(65, 'A') + "\n" + h.mac + "\n",
       "age open: stanza body line is longer than 64 columns"},
      {"no stanza", v + h.mac + "\n" + file.payload, "age open: header has no recipient stanza"},
      {"MAC line without space", v + stanza + replace(h.mac, "--- ", "---") + "\n", "age open: malformed MAC line"},
      {"short MAC", v + stanza + h.mac.substr(0, 20) + "\n", "age open: malformed MAC line"},
      {"header past the limit", long_header, "age open: header is longer than 65536 bytes"},
      {"two scrypt stanzas", v + stanza + stanza + h.mac + "\n" + file.payload,
       "age open: a scrypt stanza must be the only recipient"},
      {"scrypt beside a key", v + "-> X25519 AAAA\n\n" + stanza + h.mac + "\n" + file.payload,
       "age open: a scrypt stanza must be the only recipient"},
      {"public-key recipient",
       v + "-> X25519 TEiF0ypqr+bpvcqXNyCVJpL7OuwPdVwPL7KQEbFDOCc\nEmECAEcKN+n/Vs9SbWiV+Hu0r+E8R77DdWYyd83nw7U\n" + h.mac +
           "\n" + file.payload,
       "unexpected age recipient type"},
  };
  for (const auto& c : cases) EXPECT_EQ(decrypt(c.file), "crypto error: " + c.error) << c.name;
}

// These headers are well formed as text, so they pass the parser and fail later, at the scrypt
// stanza or the MAC. All of them must read the same as a wrong passphrase.
TEST(AgeParse, KeyUnwrapFailuresAllReadIncorrectPassphrase) {
  const Sealed file = seal(10);
  const HeaderLines h(file.header);
  // "-> scrypt " takes 10 characters, and the 22 after it are the salt.
  const std::string salt = h.stanza.substr(10, 22);
  std::string flipped_mac = h.mac;
  // Index 5 is the second character of the MAC, after "--- ". It has no spare bits, so the line
  // stays canonical base64 and only the value is wrong. The choice between 'A' and 'B' ensures a
  // real change.
  flipped_mac[5] = flipped_mac[5] == 'A' ? 'B' : 'A';
  // Everything after the stanza line, so that a case only has to write that line.
  const std::string tail = "\n" + h.body + "\n" + h.mac + "\n" + file.payload;
  // The cut values still decode: 20 characters of salt give 15 bytes instead of 16, and 40
  // characters of body give 30 instead of 32. They are refused for their size, not for their
  // base64.
  const struct {
    std::string name;
    std::string file;
  } cases[] = {
      {"MAC of another header", h.version + "\n" + h.stanza + "\n" + h.body + "\n" + flipped_mac + "\n" + file.payload},
      {"work factor 23", h.version + "\n-> scrypt " + salt + " 23" + tail},
      {"work factor 40", h.version + "\n-> scrypt " + salt + " 40" + tail},
      {"work factor 018", h.version + "\n-> scrypt " + salt + " 018" + tail},
      {"work factor 0", h.version + "\n-> scrypt " + salt + " 0" + tail},
      {"short salt", h.version + "\n-> scrypt " + salt.substr(0, 20) + " 1" + tail},
      {"extra argument", h.version + "\n-> scrypt " + salt + " 1 1" + tail},
      {"short body", h.version + "\n" + h.stanza + "\n" + h.body.substr(0, 40) + "\n" + h.mac + "\n" + file.payload},
  };
  for (const auto& c : cases) EXPECT_EQ(decrypt(c.file), "crypto error: incorrect passphrase") << c.name;
}

// The work factor is checked as text before anything is derived, so the
// memory of an oversized one is never asked for.
TEST(AgeParse, WorkFactorIsReadStrictlyBeforeAnyDerivation) {
  // 22 characters decode to the 16 bytes a salt must have. With a body of 32 bytes as well, the
  // work factor alone decides each case.
  const std::string salt = "AAAAAAAAAAAAAAAAAAAAAA";
  const struct {
    std::string factor;
    bool accepted;
  } cases[] = {{"1", true},    {"18", true},  {"22", true},  {"23", false}, {"40", false}, {"018", false},
               {"0", false},   {"", false},   {"+1", false}, {"1a", false}, {"-1", false}, {"99999999999999999999", false},
               {"0x10", false}};
  for (const auto& c : cases) {
    const age::Stanza stanza{"scrypt", {salt, c.factor}, Bytes(32)};
    const auto params = age::read_scrypt_params(stanza);
    EXPECT_EQ(params.has_value(), c.accepted) << c.factor;
    if (params) {
      // Printing the number gives back the same text, so an accepted factor has just one spelling.
      EXPECT_EQ(std::to_string(params->work_factor), c.factor);
    }
  }
}

TEST(AgeParse, DamagedPayloadsAreRefusedOnReading) {
  const Sealed small = seal(100);
  // The payload is a 16-byte nonce followed by the sealed chunks.
  const Sealed three = seal(2 * 65536 + 100);  // chunks 0 and 1 full, chunk 2 short
  const Sealed full = seal(65536);              // one full last chunk
  // Takes the text by value, so the sealed file stays intact for the other cases.
  const auto flip = [](std::string text, std::size_t at) {
    text[at] = static_cast<char>(text[at] ^ 0x40);
    return text;
  };
  // Text plus tag. Chunk i starts at 16 + i * chunk in the payload, so chunk 1 starts at 65568.
  const std::size_t chunk = 65536 + 16;
  // The last chunk is sealed with a mark of its own. Cutting at a chunk boundary therefore fails
  // although chunk 1 is undamaged: it is now read as the last chunk but was not sealed as one. A
  // byte added after a short chunk merges into it and breaks its tag, while a full chunk has a
  // fixed end, so extra bytes there get their own text.
  const struct {
    std::string name;
    std::string file;
    std::string error;
  } cases[] = {
      {"no payload", small.header, "age read: the payload nonce is cut short"},
      {"cut nonce", small.header + small.payload.substr(0, 9), "age read: the payload nonce is cut short"},
      {"nonce only", small.header + small.payload.substr(0, 16), "age read: the payload has no chunks"},
      {"chunk shorter than its tag", small.header + small.payload.substr(0, 16 + 15),
       "age read: the last chunk is cut short"},
      {"flipped nonce byte", small.header + flip(small.payload, 3),
       "age read: the last chunk (0) does not authenticate; the payload is damaged or cut short"},
      {"flipped byte in chunk 1", three.header + flip(three.payload, 16 + chunk + 500),
       "age read: chunk 1 does not authenticate"},
      {"last byte cut", three.whole().substr(0, three.whole().size() - 1),
       "age read: the last chunk (2) does not authenticate; the payload is damaged or cut short"},
      {"cut at a chunk boundary", three.header + three.payload.substr(0, 16 + 2 * chunk),
       "age read: the last chunk (1) does not authenticate; the payload is damaged or cut short"},
      {"byte after a short last chunk", small.whole() + "x",
       "age read: the last chunk (0) does not authenticate; the payload is damaged or cut short"},
      {"bytes after a full last chunk", full.whole() + "extra", "age read: data follows the last chunk"},
  };
  for (const auto& c : cases) EXPECT_EQ(decrypt(c.file), "crypto error: " + c.error) << c.name;
  // The untouched file opens, so the failures above come from the damage and not from splitting
  // and joining.
  EXPECT_EQ(decrypt(three.whole()), "ok");
}

TEST(AgeParse, AChunkThatFailsItsTagLeavesNoTextInItsRoom) {
  // A forged chunk is opened in the caller's room: none of its text may be
  // left there, only the chunks before it that passed their tags.
  const Sealed three = seal(2 * 65536 + 100);
  // Chunk 1 is a full chunk in the middle and chunk 2 the short last one.
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{2}}) {
    std::string file = three.whole();
    // Skips the header, the nonce and the sealed chunks before this one, then flips a bit 7 bytes
    // into its text. For chunk 1 that is payload offset 16 + 65552 + 7 = 65575.
    file[three.header.size() + 16 + chunk * (65536 + 16) + 7] ^= 0x01;
    Bytes opened;
    age::Decryptor decryptor(kPass, age::testing::room_at_end(opened));
    auto written = decryptor.write(bytes_of(file));
    // The last chunk is opened only once finish says that nothing follows, so a write that went
    // well still has to be finished to meet the damage.
    if (written) written = decryptor.finish();
    ASSERT_FALSE(written) << chunk;
    // Room for the failing chunk must have been handed out; otherwise the check for zeros below
    // would run over nothing and pass.
    ASSERT_GT(opened.size(), chunk * 65536) << chunk;
    // Chunks before the damaged one passed their tags, so their text stays in place.
    EXPECT_TRUE(std::equal(opened.begin(), opened.begin() + chunk * 65536, pattern(chunk * 65536).begin())) << chunk;
    EXPECT_TRUE(std::all_of(opened.begin() + chunk * 65536, opened.end(), [](std::uint8_t b) { return b == 0; }))
        << chunk;
  }
}

}  // namespace
