// The Blowfish state under bcrypt's key schedule, checked against OpenSSL's
// own Blowfish: with an all-zero salt the schedule is Blowfish's.

#define OPENSSL_SUPPRESS_DEPRECATED
#include <gtest/gtest.h>
#include <openssl/blowfish.h>

#include <array>
#include <vector>

#include "ssh/keys/eks_blowfish.h"

namespace ssh::keys {
namespace {

TEST(EksBlowfishTest, AZeroSaltGivesBlowfishsOwnKeyScheduleAndCipher) {
  for (std::size_t length : {1u, 7u, 16u, 56u, 64u}) {
    SCOPED_TRACE(length);
    std::vector<std::uint8_t> key(length);
    for (std::size_t i = 0; i < length; ++i) key[i] = static_cast<std::uint8_t>(i * 37 + 11);
    BF_KEY reference;
    BF_set_key(&reference, static_cast<int>(key.size()), key.data());
    EksBlowfish state;
    const std::array<std::uint8_t, 16> zero_salt{};
    state.expand(zero_salt, key);
    EXPECT_TRUE(std::equal(state.p().begin(), state.p().end(), reference.P));
    EXPECT_TRUE(std::equal(state.s().begin(), state.s().end(), reference.S));
    BF_LONG block[2] = {0x01234567, 0x89abcdef};
    std::uint32_t left = block[0];
    std::uint32_t right = block[1];
    BF_encrypt(block, &reference);
    state.encrypt(left, right);
    EXPECT_EQ(left, block[0]);
    EXPECT_EQ(right, block[1]);
  }
}

}  // namespace
}  // namespace ssh::keys
