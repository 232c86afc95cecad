/*
 * Derives key bytes from a passphrase and salt with a deliberately slow, bcrypt-based hash. Both
 * inputs go through SHA-512 first, which gives the cipher fixed-size keys. Each 32-byte block is
 * the XOR of `rounds` chained hashes, and the blocks are then interleaved into the output.
 */
#include "ssh/keys/bcrypt_pbkdf.h"

#include <openssl/sha.h>
#include <sodium.h>

#include <array>

#include "ssh/keys/eks_blowfish.h"

namespace ssh::keys {
namespace {

constexpr std::size_t HASH_BYTES = 32;
constexpr std::size_t HASH_WORDS = HASH_BYTES / 4;
using Sha512 = std::array<std::uint8_t, SHA512_DIGEST_LENGTH>;
using Block = std::array<std::uint8_t, HASH_BYTES>;

// bcrypt's core over pre-hashed inputs: the magic text encrypted 64 times
// under a state keyed 64 more times with both, written little-endian.
void bcrypt_hash(const Sha512& passphrase, const Sha512& salt, Block& out) {
  static constexpr char BCRYPT_MAGIC[] = "OxychromaticBlowfishSwatDynamite";
  EksBlowfish state;
  state.expand(salt, passphrase);
  for (int i = 0; i < 64; ++i) {
    state.expand(salt);
    state.expand(passphrase);
  }
  std::array<std::uint32_t, HASH_WORDS> words{};
  for (std::size_t i = 0; i < HASH_WORDS; ++i) {
    // Packs the 32 characters big-endian into 8 words: "Oxyc" becomes 0x4F787963. The output loop
    // below writes each word low byte first instead.
    for (std::size_t b = 0; b < 4; ++b) words[i] = (words[i] << 8) | static_cast<std::uint8_t>(BCRYPT_MAGIC[4 * i + b]);
  }
  for (int i = 0; i < 64; ++i) {
    // Each pair of words is one 64-bit cipher block, encrypted 64 times independently of the other
    // three.
    for (std::size_t w = 0; w < HASH_WORDS; w += 2) state.encrypt(words[w], words[w + 1]);
  }
  for (std::size_t i = 0; i < HASH_WORDS; ++i) {
    for (std::size_t b = 0; b < 4; ++b) out[4 * i + b] = static_cast<std::uint8_t>(words[i] >> (8 * b));
  }
  sodium_memzero(words.data(), sizeof words);
}

void sha512(std::span<const std::uint8_t> data, Sha512& out) { SHA512(data.data(), data.size(), out.data()); }

}  // namespace

KeyBytes bcrypt_pbkdf(std::span<const std::uint8_t> passphrase, std::span<const std::uint8_t> salt,
                      std::uint32_t rounds, std::size_t output_bytes) {
  if (passphrase.empty() || salt.empty() || rounds == 0 || output_bytes == 0 ||
      output_bytes > BCRYPT_PBKDF_MAX_OUTPUT) {
    // An empty result means the parameters were rejected; a derived key has at least one byte.
    return {};
  }
  // Both divisions round up. For 48 bytes, stride is 2 and per_block is 24: block 1 fills the even
  // offsets, block 2 the odd ones.
  const std::size_t stride = (output_bytes + HASH_BYTES - 1) / HASH_BYTES;
  const std::size_t per_block = (output_bytes + stride - 1) / stride;
  KeyBytes out(output_bytes);
  Sha512 hashed_passphrase{};
  Sha512 hashed_salt{};
  Block hash{};
  Block sum{};
  sha512(passphrase, hashed_passphrase);
  KeyBytes counted_salt(salt.begin(), salt.end());
  counted_salt.resize(salt.size() + 4);
  for (std::size_t block = 1; block <= stride; ++block) {
    // The block number follows the salt, high byte first and starting at 1, so every block starts
    // from a different salt hash.
    for (std::size_t b = 0; b < 4; ++b) counted_salt[salt.size() + b] = static_cast<std::uint8_t>(block >> (24 - 8 * b));
    sha512(counted_salt, hashed_salt);
    bcrypt_hash(hashed_passphrase, hashed_salt, hash);
    sum = hash;
    // Round one ran above, so this adds rounds - 1 more, each salted with the hash of the previous
    // result.
    for (std::uint32_t round = 1; round < rounds; ++round) {
      sha512(hash, hashed_salt);
      bcrypt_hash(hashed_passphrase, hashed_salt, hash);
      for (std::size_t i = 0; i < HASH_BYTES; ++i) sum[i] ^= hash[i];
    }
    // Output byte i of block n lands at i * stride + n: every block feeds
    // every part of the key.
    for (std::size_t i = 0; i < per_block; ++i) {
      const std::size_t at = i * stride + (block - 1);
      // Uneven lengths end here: with 33 bytes, block 2 would put its 17th byte at offset 33, past
      // the end.
      if (at >= output_bytes) break;
      out[at] = sum[i];
    }
  }
  // sodium_memzero is not optimised away, as a plain memset before the end of scope could be.
  for (auto* secret : {&hashed_passphrase, &hashed_salt}) sodium_memzero(secret->data(), secret->size());
  for (auto* secret : {&hash, &sum}) sodium_memzero(secret->data(), secret->size());
  return out;
}

}  // namespace ssh::keys
