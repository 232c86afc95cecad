/*
 * Signs a small package with throwaway keys and passes the result to update_signature_error, first
 * intact and then with one input damaged or swapped at a time. The error texts are compared
 * exactly, so each case also pins down which check refuses it.
 */
#include "shell/updater/update_signature.h"

#include <gtest/gtest.h>

#include "shell/tests/support/test_signing_key.h"

namespace shell {
namespace {

using testing::TestSigningKey;

const std::string kPackage = "#!/bin/sh\necho tolmo 0.7.6\n";

TEST(UpdateSignature, GenuinePackagesPass) {
  const TestSigningKey key;
  // Covers both algorithms, the signed digest and the signed package itself, and then an empty
  // package, which is valid when its signature matches.
  EXPECT_EQ(update_signature_error(kPackage, key.signature_setting(kPackage, true), key.pubkey_setting()), "");
  EXPECT_EQ(update_signature_error(kPackage, key.signature_setting(kPackage, false), key.pubkey_setting()), "");
  EXPECT_EQ(update_signature_error("", key.signature_setting(""), key.pubkey_setting()), "");
}

TEST(UpdateSignature, ForgeriesAndDamageAreRefused) {
  const TestSigningKey key, other;
  const std::string good = key.signature_setting(kPackage);
  const std::string pubkey = key.pubkey_setting();

  std::string decoded_good;  // the signature file text, for tampering with its trusted comment
  {
    // Decoded data is shorter than its base64, so a buffer of the encoded size is large enough; it
    // is cut to the n bytes written.
    std::string raw(good.size(), '\0');
    size_t n = 0;
    sodium_base642bin(reinterpret_cast<unsigned char*>(raw.data()), raw.size(), good.data(), good.size(), nullptr,
                      &n, nullptr, sodium_base64_VARIANT_ORIGINAL);
    raw.resize(n);
    decoded_good = raw;
  }
  std::string altered_comment = decoded_good;
  // Only the comment text changes, so the package signature still holds and the global signature
  // has to catch it.
  altered_comment.replace(altered_comment.find("timestamp:1"), 11, "timestamp:2");

  // A signature file used as the key fails on size: its second line decodes to 74 bytes where a
  // key has 42.
  struct Case {
    const char* what;
    std::string package, signature, key;
    const char* error;
  } cases[] = {
      {"tampered package", kPackage + "x", good, pubkey, "the update package does not match its signature"},
      {"other signer", kPackage, other.signature_setting(kPackage), pubkey,
       "the update was signed with a different key"},
      {"altered trusted comment", kPackage, TestSigningKey::b64(altered_comment), pubkey,
       "the update signature's trusted comment was altered"},
      {"garbage signature", kPackage, "not base64 !!", pubkey, "the update signature is malformed"},
      {"empty signature", kPackage, "", pubkey, "the update signature is malformed"},
      {"no configured key", kPackage, good, "", "the configured update key is not a valid public key"},
      {"key that is a signature", kPackage, good, good, "the configured update key is not a valid public key"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(update_signature_error(c.package, c.signature, c.key), c.error) << c.what;
  }
}

}  // namespace
}  // namespace shell
