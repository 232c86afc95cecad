/*
 * Decides whether a package was signed by the configured key, and returns the first reason why
 * not. The key text is decoded and checked first, then the signature text, then the algorithm tag
 * and key id. Only then are two Ed25519 signatures verified: the one over the package, and the
 * global one over that signature and the trusted comment. The empty result is reached only when
 * all of these pass.
 */
#include "shell/updater/update_signature.h"

#include <sodium.h>

#include <cstring>
#include <optional>
#include <vector>

namespace shell {
namespace {

constexpr std::size_t kKeyIdSize = 8;
constexpr std::size_t kPubkeySize = 2 + kKeyIdSize + crypto_sign_PUBLICKEYBYTES;
constexpr std::size_t kSignatureSize = 2 + kKeyIdSize + crypto_sign_BYTES;

// Skips line breaks within the text. Since no end pointer is passed, sodium fails on anything left
// over after the base64 instead of stopping there.
std::optional<std::string> from_base64(std::string_view text) {
  std::string out(text.size(), '\0');
  size_t size = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                        "\r\n", &size, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

// Accepts both "\n" and "\r\n" endings. A final newline adds no empty line, so "a\r\nb\n" gives
// "a" and "b".
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(std::move(line));
    start = end + 1;
  }
  return out;
}

const unsigned char* bytes(const std::string& s, std::size_t offset = 0) {
  return reinterpret_cast<const unsigned char*>(s.data()) + offset;
}

}  // namespace

std::string update_signature_error(std::string_view package, std::string_view signature_base64,
                                   std::string_view pubkey_base64) {
  if (sodium_init() < 0) return "the signature library did not start";
  const auto key_file = from_base64(pubkey_base64);
  const auto key_lines = key_file ? lines(*key_file) : std::vector<std::string>{};
  // The first line is a free comment and is not checked; the key is on the second.
  const auto key = key_lines.size() >= 2 ? from_base64(key_lines[1]) : std::nullopt;
  if (!key || key->size() != kPubkeySize || key->compare(0, 2, "Ed") != 0) {
    return "the configured update key is not a valid public key";
  }
  const auto sig_file = from_base64(signature_base64);
  const auto sig_lines = sig_file ? lines(*sig_file) : std::vector<std::string>{};
  const auto sig = sig_lines.size() >= 4 ? from_base64(sig_lines[1]) : std::nullopt;
  const auto global = sig_lines.size() >= 4 ? from_base64(sig_lines[3]) : std::nullopt;
  constexpr std::string_view kTrusted = "trusted comment: ";
  if (!sig || sig->size() != kSignatureSize || !global || global->size() != crypto_sign_BYTES ||
      !sig_lines[2].starts_with(kTrusted)) {
    return "the update signature is malformed";
  }
  const bool prehashed = sig->compare(0, 2, "ED") == 0;
  if (!prehashed && sig->compare(0, 2, "Ed") != 0) return "the update signature uses an unknown algorithm";
  // The key id only serves to name a wrong key clearly; the proof is the signature check below.
  if (std::memcmp(sig->data() + 2, key->data() + 2, kKeyIdSize) != 0) {
    return "the update was signed with a different key";
  }
  const unsigned char* pk = bytes(*key, 2 + kKeyIdSize);
  unsigned char digest[crypto_generichash_BYTES_MAX];
  const unsigned char* message = reinterpret_cast<const unsigned char*>(package.data());
  std::size_t message_size = package.size();
  // The digest must have the full 64 bytes, as that is the message the signer signed.
  if (prehashed) {
    crypto_generichash(digest, sizeof digest, message, message_size, nullptr, 0);
    message = digest;
    message_size = sizeof digest;
  }
  if (crypto_sign_verify_detached(bytes(*sig, 2 + kKeyIdSize), message, message_size, pk) != 0) {
    return "the update package does not match its signature";
  }
  // The trusted comment is bound to the signature by the global signature.
  std::string signed_comment(sig->substr(2 + kKeyIdSize));
  // Joins the 64 signature bytes and the comment text without its prefix, the same message the
  // global signature was made over.
  signed_comment += sig_lines[2].substr(kTrusted.size());
  if (crypto_sign_verify_detached(bytes(*global), bytes(signed_comment), signed_comment.size(), pk) != 0) {
    return "the update signature's trusted comment was altered";
  }
  return {};
}

}  // namespace shell
