#include "ssh/keys/private_section_cipher.h"

#include <openssl/evp.h>
#include <sodium.h>

#include <array>
#include <memory>

#include "ssh/keys/bcrypt_pbkdf.h"
#include "sftp/packet_reader.h"
#include "ssh/keys/ssh_wire.h"

namespace ssh::keys {
namespace {

enum class Mode { Plain, Aead, ChachaPoly };

struct Cipher {
  std::string_view name;
  Mode mode;
  std::size_t key_bytes;
  std::size_t iv_bytes;
  std::size_t block_bytes;
  const EVP_CIPHER* (*evp)();
};

constexpr std::size_t TAG_BYTES = 16;

// The ciphers ssh-keygen offers for keys, as OpenSSH sizes them.
constexpr std::array CIPHERS = {
    Cipher{"aes128-ctr", Mode::Plain, 16, 16, 16, EVP_aes_128_ctr},
    Cipher{"aes192-ctr", Mode::Plain, 24, 16, 16, EVP_aes_192_ctr},
    Cipher{"aes256-ctr", Mode::Plain, 32, 16, 16, EVP_aes_256_ctr},
    Cipher{"aes128-cbc", Mode::Plain, 16, 16, 16, EVP_aes_128_cbc},
    Cipher{"aes192-cbc", Mode::Plain, 24, 16, 16, EVP_aes_192_cbc},
    Cipher{"aes256-cbc", Mode::Plain, 32, 16, 16, EVP_aes_256_cbc},
    Cipher{"3des-cbc", Mode::Plain, 24, 8, 8, EVP_des_ede3_cbc},
    Cipher{"aes128-gcm@openssh.com", Mode::Aead, 16, 12, 16, EVP_aes_128_gcm},
    Cipher{"aes256-gcm@openssh.com", Mode::Aead, 32, 12, 16, EVP_aes_256_gcm},
    Cipher{"chacha20-poly1305@openssh.com", Mode::ChachaPoly, 64, 0, 8, nullptr},
};

const Cipher* find_cipher(const std::string& name) {
  for (const Cipher& c : CIPHERS) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

struct EvpDeleter {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// AES or 3DES through OpenSSL; for GCM the tag must match. False when the
// library refuses or the tag is wrong.
bool evp_decrypt(const Cipher& cipher, const KeyBytes& key_iv, const OpensshKeyContainer& c, KeyBytes& out) {
  std::unique_ptr<EVP_CIPHER_CTX, EvpDeleter> ctx(EVP_CIPHER_CTX_new());
  const std::uint8_t* key = key_iv.data();
  const std::uint8_t* iv = key_iv.data() + cipher.key_bytes;
  int written = 0;
  int last = 0;
  out.resize(c.private_section.size() + cipher.block_bytes);
  bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), cipher.evp(), nullptr, key, iv) == 1 &&
            EVP_CIPHER_CTX_set_padding(ctx.get(), 0) == 1 &&
            EVP_DecryptUpdate(ctx.get(), out.data(), &written, c.private_section.data(),
                              static_cast<int>(c.private_section.size())) == 1;
  if (ok && cipher.mode == Mode::Aead) {
    std::vector<std::uint8_t> tag = c.trailer;
    ok = EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TAG_BYTES, tag.data()) == 1;
  }
  ok = ok && EVP_DecryptFinal_ex(ctx.get(), out.data() + written, &last) == 1;
  out.resize(ok ? static_cast<std::size_t>(written + last) : 0);
  return ok;
}

// chacha20-poly1305@openssh.com with sequence number 0 and no length
// field: the first 32 key bytes key both the Poly1305 key (keystream block
// 0) and the payload (from block 1).
bool chachapoly_decrypt(const KeyBytes& key, const OpensshKeyContainer& c, KeyBytes& out) {
  const std::array<std::uint8_t, crypto_stream_chacha20_NONCEBYTES> nonce{};
  std::array<std::uint8_t, crypto_onetimeauth_poly1305_KEYBYTES> poly_key{};
  crypto_stream_chacha20(poly_key.data(), poly_key.size(), nonce.data(), key.data());
  const bool authentic = crypto_onetimeauth_poly1305_verify(c.trailer.data(), c.private_section.data(),
                                                            c.private_section.size(), poly_key.data()) == 0;
  sodium_memzero(poly_key.data(), poly_key.size());
  if (!authentic) return false;
  out.resize(c.private_section.size());
  crypto_stream_chacha20_xor_ic(out.data(), c.private_section.data(), c.private_section.size(), nonce.data(), 1,
                                key.data());
  return true;
}

// The salt and rounds of the "bcrypt" key derivation.
struct BcryptOptions {
  std::span<const std::uint8_t> salt;
  std::uint32_t rounds = 0;
};

std::optional<BcryptOptions> bcrypt_options(const OpensshKeyContainer& c) {
  sftp::PacketReader in(as_text(c.kdf_options));
  std::string_view salt;
  std::uint32_t rounds = 0;
  if (!in.string(salt) || !in.u32(rounds) || in.remaining() != 0 || salt.empty()) return std::nullopt;
  return BcryptOptions{as_bytes(salt), rounds};
}

// Both check numbers at the start of a private section are equal only
// under the right key.
bool check_numbers_match(const KeyBytes& section) {
  sftp::PacketReader in(as_text(section));
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  return in.u32(first) && in.u32(second) && first == second;
}

KeyProblem damaged_container() { return not_a_key("the OpenSSH private key text is damaged"); }

}  // namespace

std::variant<KeyBytes, KeyProblem> open_private_section(const OpensshKeyContainer& container,
                                                        const std::string* passphrase) {
  if (container.cipher == "none") {
    if (!container.trailer.empty() || container.private_section.size() % 8 != 0) return damaged_container();
    return container.private_section;
  }
  const Cipher* cipher = find_cipher(container.cipher);
  if (cipher == nullptr) {
    return unsupported("the key is encrypted with " + container.cipher + ", which Tolmo cannot decrypt; " +
                       REENCRYPT_ADVICE);
  }
  if (container.kdf != "bcrypt") {
    return unsupported("the key's passphrase is derived with " + container.kdf + ", which Tolmo cannot do; " +
                       REENCRYPT_ADVICE);
  }
  const auto options = bcrypt_options(container);
  const std::size_t tag_bytes = cipher->mode == Mode::Plain ? 0 : TAG_BYTES;
  if (!options || container.trailer.size() != tag_bytes || container.private_section.size() % cipher->block_bytes != 0) {
    return damaged_container();
  }
  if (options->rounds > MAX_KDF_ROUNDS) {
    return unsupported("the key's passphrase uses " + std::to_string(options->rounds) +
                       " rounds of key derivation, more than Tolmo's limit of " + std::to_string(MAX_KDF_ROUNDS) +
                       "; " + REENCRYPT_ADVICE);
  }
  if (passphrase == nullptr) return needs_passphrase();
  if (passphrase->empty()) return wrong_passphrase();
  const KeyBytes key_iv =
      bcrypt_pbkdf(as_bytes(*passphrase), options->salt, options->rounds, cipher->key_bytes + cipher->iv_bytes);
  KeyBytes clear;
  const bool opened = cipher->mode == Mode::ChachaPoly ? chachapoly_decrypt(key_iv, container, clear)
                                                       : evp_decrypt(*cipher, key_iv, container, clear);
  if (!opened || !check_numbers_match(clear)) return wrong_passphrase();
  return clear;
}

}  // namespace ssh::keys
