/*
 * Checks db::sha384 against two fixed pairs of text and digest, rendering the binary digest as
 * lower-case hex so that a mismatch can be read beside the expected text.
 */
#include "db/sha384.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string hex(const db::Sha384Digest& digest) {
  std::string out;
  for (unsigned char byte : digest) {
    // Two hex digits and the NUL that snprintf adds.
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", byte);
    out += pair;
  }
  return out;
}

TEST(Sha384, MatchesPublishedVectors) {
  struct Case {
    std::string text;
    std::string digest;
  };
  const Case cases[] = {
      {"", "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b"},
      {"abc", "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
  };
  for (const Case& c : cases) {
    auto digest = db::sha384(c.text);
    ASSERT_TRUE(digest.ok());
    EXPECT_EQ(hex(digest.value()), c.digest) << '"' << c.text << '"';
  }
}

}  // namespace
