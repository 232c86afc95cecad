/*
 * Tests encryption and decryption through whole buffers and through streams fed in pieces, and
 * checks that each kind of failure carries its own text. Most tests seal with the cheap kFast cost
 * and compare outcome(), which gives "ok" or the error as a string. The streaming tests collect
 * output through room_at_end, and one test swaps in a callback that fails on demand. The
 * out-of-memory test runs in a child process, because it lowers a limit of the whole process.
 */
#include "age/age_file.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>

#include "age/age_format.h"
#include "age/decryptor.h"
#include "age/payload_chunks.h"
#include "age/tests/age_test_support.h"

namespace {

using age::testing::Bytes;
using age::testing::bytes_of;
using age::testing::kFast;
using age::testing::outcome;
using age::testing::pattern;
using age::testing::room_at_end;
using age::testing::text_of;

constexpr std::string_view kPass = "correct horse battery staple";

TEST(AgeFile, RoundTripsAcrossChunkBoundaries) {
  // The sizes lie on and beside multiples of the 65536-byte chunk, where a short, full or empty
  // last chunk is easiest to get wrong.
  for (const std::size_t size : {0u, 1u, 65535u, 65536u, 65537u, 131072u, 4u * 65536u, 4u * 65536u + 1u, 1u << 20}) {
    SCOPED_TRACE(size);
    const Bytes plain = pattern(size);
    auto sealed = age::age_encrypt(plain, kPass, kFast);
    ASSERT_TRUE(sealed) << outcome(sealed);
    // The version line is 21 characters and its newline, hence 22.
    const std::string head = text_of(sealed.value()).substr(0, 22);
    EXPECT_EQ(head, "age-encryption.org/v1\n");
    EXPECT_TRUE(age::is_age_file(sealed.value()));
    auto opened = age::age_decrypt(sealed.value(), kPass);
    ASSERT_TRUE(opened) << outcome(opened);
    EXPECT_EQ(opened.value(), plain);
  }
}

TEST(AgeFile, NewFilesUseWorkFactor18AndFreshKeys) {
  // Only the first file uses the default cost, which is what the header check below is about; the
  // other two use kFast to save time.
  auto first = age::age_encrypt(bytes_of("same"), kPass);
  auto second = age::age_encrypt(bytes_of("same"), kPass, kFast);
  auto third = age::age_encrypt(bytes_of("same"), kPass, kFast);
  ASSERT_TRUE(first && second && third);
  const std::string header = text_of(first.value());
  const std::size_t stanza = header.find("\n-> scrypt ");
  ASSERT_NE(stanza, std::string::npos);
  // The match "\n-> scrypt " is 11 characters and a 16-byte salt takes 22 characters of unpadded
  // base64, so the work factor starts 33 characters after the match.
  EXPECT_EQ(header.substr(stanza + 11 + 22, 4), " 18\n");
  // Text, passphrase and cost are equal, so the files can differ only through fresh random values.
  EXPECT_NE(second.value(), third.value());
  auto opened = age::age_decrypt(first.value(), kPass);
  ASSERT_TRUE(opened) << outcome(opened);
  EXPECT_EQ(text_of(opened.value()), "same");
}

TEST(AgeFile, WrongPassphraseIsIncorrectPassphrase) {
  auto sealed = age::age_encrypt(bytes_of("secret"), kPass, kFast);
  ASSERT_TRUE(sealed);
  // The near misses are no passphrase at all, one letter more and one letter in the other case.
  for (const std::string_view wrong : {"", "correct horse battery stapler", "Correct horse battery staple"}) {
    EXPECT_EQ(outcome(age::age_decrypt(sealed.value(), wrong)), "crypto error: incorrect passphrase");
  }
}

TEST(AgeFile, EmptyPassphraseIsAPassphraseLikeAnyOther) {
  auto sealed = age::age_encrypt(bytes_of("x"), "", kFast);
  ASSERT_TRUE(sealed);
  EXPECT_EQ(outcome(age::age_decrypt(sealed.value(), "")), "ok");
  EXPECT_EQ(outcome(age::age_decrypt(sealed.value(), " ")), "crypto error: incorrect passphrase");
}

// The check is a case-sensitive prefix match that does not need the newline: the bare 21
// characters pass, and one character less does not.
TEST(AgeFile, RecognisesOnlyTheBinaryVersionLine) {
  const struct {
    std::string_view bytes;
    bool encrypted;
  } cases[] = {
      {"age-encryption.org/v1", true},
      {"age-encryption.org/v1\n-> scrypt", true},
      {"age-encryption.org/v", false},
      {"", false},
      {"-----BEGIN AGE ENCRYPTED FILE-----\n", false},
      {"PK\x03\x04 zip archive bytes", false},
      {"Age-encryption.org/v1\n", false},
  };
  for (const auto& c : cases) EXPECT_EQ(age::is_age_file(bytes_of(c.bytes)), c.encrypted) << c.bytes;
}

TEST(AgeFile, WorkFactorOfNewFilesIsBounded) {
  // 0 and 23 are the nearest values outside the range of 1 to 22.
  for (const int factor : {0, 23}) {
    EXPECT_EQ(outcome(age::age_encrypt(bytes_of("x"), kPass, {factor})),
              "crypto error: age init: work factor must be from 1 to 22");
  }
}

// Streams split at random places give the same bytes as whole buffers.
TEST(AgeStream, AnySplitOfTheInputGivesTheSamePlaintext) {
  const Bytes plain = pattern(3 * 65536 + 17);
  auto sealed = age::age_encrypt(plain, kPass, kFast);
  ASSERT_TRUE(sealed);
  // The fixed seed makes a failing split come back on the next run.
  std::mt19937 random(7);
  // A sealed chunk is 65536 + 16 = 65552 bytes, so 65551 and 65553 put the largest piece just
  // below and just above it. 300000 is more than the whole file, so one write may carry several
  // chunks or everything.
  for (const std::size_t largest : {1u, 7u, 200u, 65551u, 65553u, 300000u}) {
    SCOPED_TRACE(largest);
    Bytes opened;
    age::Decryptor decryptor(kPass, room_at_end(opened));
    std::span<const std::uint8_t> rest(sealed.value());
    while (!rest.empty()) {
      // Adding 1 keeps a piece from being empty, so the loop always moves on; min() stops it at
      // the end of the file.
      const std::size_t take = std::min<std::size_t>(rest.size(), 1 + random() % largest);
      ASSERT_EQ(outcome(decryptor.write(rest.first(take))), "ok");
      rest = rest.subspan(take);
    }
    ASSERT_EQ(outcome(decryptor.finish()), "ok");
    EXPECT_EQ(opened, plain);
  }
}

TEST(AgeStream, EncryptorFedInPiecesWritesAFileThatOpens) {
  const Bytes plain = pattern(2 * 65536 + 5);
  for (const std::size_t piece : {1u, 4096u, 65536u, 70000u}) {
    SCOPED_TRACE(piece);
    Bytes sealed;
    auto encryptor = age::Encryptor::open(kPass, room_at_end(sealed), kFast);
    ASSERT_TRUE(encryptor);
    for (std::size_t at = 0; at < plain.size(); at += piece) {
      // The last piece is usually shorter: with 4096, the 131077 bytes end in a piece of 5.
      ASSERT_TRUE(encryptor.value().write(std::span(plain).subspan(at, std::min(piece, plain.size() - at))));
    }
    ASSERT_TRUE(encryptor.value().finish());
    EXPECT_EQ(outcome(encryptor.value().write(plain)), "crypto error: age write: the file is already finished");
    auto opened = age::age_decrypt(sealed, kPass);
    ASSERT_TRUE(opened) << outcome(opened);
    EXPECT_EQ(opened.value(), plain);
  }
}

// A run of full chunks, sealed on two threads when it is long, gives the
// bytes of sealing its chunks one by one, and the chunks after it go on
// from the right counter.
TEST(PayloadChunks, ARunOfChunksSealsAsItsChunksOneByOne) {
  // Only the first byte of each array is set and the rest are zero. Fixed values will do, because
  // the test compares two sealings with each other.
  const std::array<std::uint8_t, 32> file_key{7};
  const std::array<std::uint8_t, age::kPayloadNonceSize> nonce{9};
  for (const std::size_t chunks : {1u, 3u, 4u, 5u, 9u, 16u}) {
    SCOPED_TRACE(chunks);
    // The 3 extra bytes form a short last chunk, sealed after the run to show that the counter
    // stands where it should.
    const Bytes plain = pattern(chunks * age::kChunkSize + 3);
    age::PayloadChunks one_by_one(file_key, nonce);
    // sealed_size(n) is the room n full chunks take, and so also the offset at which chunk n
    // starts. The last chunk adds its 3 bytes and a tag.
    Bytes expected(age::PayloadChunks::sealed_size(chunks) + 3 + age::kTagSize);
    for (std::size_t i = 0; i < chunks; ++i) {
      one_by_one.seal(std::span(plain).subspan(i * age::kChunkSize, age::kChunkSize), false,
                      expected.data() + age::PayloadChunks::sealed_size(i));
    }
    one_by_one.seal(std::span(plain).last(3), true, expected.data() + age::PayloadChunks::sealed_size(chunks));
    age::PayloadChunks as_run(file_key, nonce);
    Bytes sealed(expected.size());
    as_run.seal_full_chunks(std::span(plain).first(chunks * age::kChunkSize), sealed.data());
    as_run.seal(std::span(plain).last(3), true, sealed.data() + age::PayloadChunks::sealed_size(chunks));
    // The run counts chunk by chunk, and the last chunk adds one: 16 chunks give 17.
    EXPECT_EQ(as_run.count(), chunks + 1);
    EXPECT_TRUE(sealed == expected);
  }
}

// The address space the process holds now, in bytes.
std::size_t address_space_in_use() {
  // The first number in statm is the total size of the address space, counted in pages.
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// In a child process: opens a stream at the highest work factor with room
// for everything but the derivation's 4 GiB, and tells how it went.
void open_without_room_for_the_derivation() {
  // Work factor 22 needs 128 * 8 * 2^22 bytes, which is 4 GiB. Allowing 1 GiB above present use
  // leaves room for ordinary allocations but not for that one.
  const rlimit limit{address_space_in_use() + (std::size_t{1} << 30), RLIM_INFINITY};
  // Exit code 2 keeps a limit that could not be set from passing as the expected result, since the
  // test accepts only code 0.
  if (::setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
  Bytes sealed;
  const auto encryptor = age::Encryptor::open(kPass, room_at_end(sealed), {age::kMaxWorkFactor});
  std::fprintf(stderr, "open: %s\n", outcome(encryptor).c_str());
  // _Exit skips destructors and exit handlers; the message is already out, because stderr is not
  // buffered.
  std::_Exit(0);
}

// A derivation the kernel refuses its memory is an error that names the
// step, not an abort.
TEST(AgeStreamDeathTest, ADerivationRefusedItsMemoryIsReported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The expected text is a regular expression, so its parentheses and question mark are escaped.
  EXPECT_EXIT(open_without_room_for_the_derivation(), ::testing::ExitedWithCode(0),
              "open: crypto error: age init: scrypt key derivation failed \\(out of memory\\?\\)");
}

TEST(AgeStream, OutputFailuresNameTheStep) {
  // The number of requests for room that succeed before one fails. With 0 the first request fails;
  // with 1 the header gets out and the next request fails.
  int calls_until_failure = 0;
  Bytes out;
  const age::OutputRoom failing = [&](std::size_t size) -> lib::Result<std::span<std::uint8_t>> {
    // The counter drops below zero after the failure, so later requests would succeed again. An
    // error after that comes from the stream's own state, not from this callback.
    if (calls_until_failure-- == 0) return lib::AppError::Other{"disk full"};
    return room_at_end(out)(size);
  };
  calls_until_failure = 0;
  EXPECT_EQ(outcome(age::Encryptor::open(kPass, failing, kFast)), "crypto error: age init: disk full");
  calls_until_failure = 1;
  auto encryptor = age::Encryptor::open(kPass, failing, kFast);
  ASSERT_TRUE(encryptor);
  // One byte beyond a full chunk makes write ask for room instead of leaving all output to finish.
  EXPECT_EQ(outcome(encryptor.value().write(pattern(65537))), "crypto error: age write: disk full");
  // A run of chunks long enough for two threads fails as a whole, and the
  // stream stays stopped.
  calls_until_failure = 1;
  auto long_run = age::Encryptor::open(kPass, failing, kFast);
  ASSERT_TRUE(long_run);
  EXPECT_EQ(outcome(long_run.value().write(pattern(10 * 65536 + 1))), "crypto error: age write: disk full");
  EXPECT_EQ(outcome(long_run.value().finish()), "crypto error: age finish: the file is already finished");
  auto sealed = age::age_encrypt(pattern(10), kPass, kFast);
  ASSERT_TRUE(sealed);
  calls_until_failure = 0;
  age::Decryptor decryptor(kPass, failing);
  // Ten bytes are less than a chunk, so write only takes them in; room is first asked for in
  // finish, where the failure shows.
  ASSERT_TRUE(decryptor.write(sealed.value()));
  EXPECT_EQ(outcome(decryptor.finish()), "crypto error: age read: disk full");
}

}  // namespace
