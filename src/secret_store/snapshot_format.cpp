/*
 * Turns the vault's clients into one encrypted, authenticated byte string and back. Sealing
 * encodes the clients into a plain body, then encrypts it behind a readable header; unsealing
 * checks the header, decrypts, and parses only bytes that passed authentication. The encoder and
 * the reader mirror each other field by field, so a change of layout has to be made in both, and
 * in the size calculation too.
 */
#include "secret_store/snapshot_format.h"

#include <sodium.h>

#include <cstring>
#include <limits>
#include <string_view>

namespace secret_store {
namespace {

constexpr std::string_view kMagic = "TOLMOVLT";
constexpr std::size_t kNonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kHeaderSize = kMagic.size() + 1 + kNonceSize;
constexpr std::size_t kTagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;

// Lowest byte first: 258 is written as 02 01 00 00.
void put_u32(SecretBytes& out, std::size_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

template <class Bytes>
void put_bytes(SecretBytes& out, const Bytes& bytes) {
  put_u32(out, bytes.size());
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// Exact length of the encoded body: 4 bytes for the client count, 8 per client (name length and
// record count), 8 per record (two lengths), plus the texts. One client "tolmo" holding "a" = "b"
// takes 4 + 13 + 10 = 27.
std::size_t body_size(const std::map<std::string, VaultClient>& clients) {
  std::size_t size = 4;
  for (const auto& [name, client] : clients) {
    size += 8 + name.size();
    for (const auto& [record, value] : client.records()) size += 8 + record.size() + value.size();
  }
  return size;
}

SecretBytes encode_body(const std::map<std::string, VaultClient>& clients) {
  SecretBytes body;
  // With the full size reserved, the appends below never reallocate and so never move the
  // plaintext through smaller blocks.
  body.reserve(body_size(clients));
  put_u32(body, clients.size());
  for (const auto& [name, client] : clients) {
    put_bytes(body, name);
    put_u32(body, client.records().size());
    for (const auto& [record, value] : client.records()) {
      put_bytes(body, record);
      put_bytes(body, value);
    }
  }
  return body;
}

// Reads the body front to back; every length is checked against what is left.
class BodyReader {
 public:
  explicit BodyReader(std::span<const std::uint8_t> bytes) : rest_(bytes) {}

  bool u32(std::uint32_t& value) {
    if (rest_.size() < 4) return false;
    value = 0;
    // Starts at the highest byte, so 02 01 00 00 gives 258 again.
    for (int i = 3; i >= 0; --i) value = value << 8 | rest_[static_cast<std::size_t>(i)];
    rest_ = rest_.subspan(4);
    return true;
  }

  template <class Bytes>
  bool bytes(Bytes& out) {
    std::uint32_t size = 0;
    // The length is compared with what is left before anything is copied, so a false one neither
    // reads past the end nor causes a huge allocation.
    if (!u32(size) || rest_.size() < size) return false;
    out.assign(rest_.begin(), rest_.begin() + size);
    rest_ = rest_.subspan(size);
    return true;
  }

  bool done() const { return rest_.empty(); }

 private:
  // A view of the unread tail; the decrypted body must outlive the reader.
  std::span<const std::uint8_t> rest_;
};

bool decode_client(BodyReader& reader, VaultClient& client) {
  std::uint32_t records = 0;
  if (!reader.u32(records)) return false;
  for (std::uint32_t i = 0; i < records; ++i) {
    std::string key;
    SecretBytes value;
    if (!reader.bytes(key) || !reader.bytes(value)) return false;
    client.insert(key, std::move(value));
  }
  return true;
}

lib::Result<std::map<std::string, VaultClient>> decode_body(std::span<const std::uint8_t> body) {
  const lib::AppError damaged = lib::AppError::Crypto{"the snapshot's contents are damaged"};
  BodyReader reader(body);
  std::uint32_t count = 0;
  if (!reader.u32(count)) return damaged;
  std::map<std::string, VaultClient> clients;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string name;
    // A repeated client name is refused here; otherwise clients[name] would merge its records into
    // the earlier client.
    if (!reader.bytes(name) || clients.contains(name)) return damaged;
    if (!decode_client(reader, clients[name])) return damaged;
  }
  if (!reader.done()) return damaged;
  return clients;
}

}  // namespace

SecretBytes seal_snapshot(const std::map<std::string, VaultClient>& clients, const VaultKey& key) {
  const SecretBytes body = encode_body(clients);
  SecretBytes file(kHeaderSize + body.size() + kTagSize);
  std::memcpy(file.data(), kMagic.data(), kMagic.size());
  file[kMagic.size()] = kSnapshotVersion;
  std::uint8_t* nonce = file.data() + kMagic.size() + 1;
  // A fresh random nonce for each seal, because repeating one under the same key would break the
  // encryption; 24 bytes make a chance repeat negligible.
  randombytes_buf(nonce, kNonceSize);
  unsigned long long sealed = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(file.data() + kHeaderSize, &sealed, body.data(), body.size(),
                                             file.data(), kHeaderSize, nullptr, nonce, key.data());
  file.resize(kHeaderSize + sealed);
  return file;
}

lib::Result<std::map<std::string, VaultClient>> unseal_snapshot(std::span<const std::uint8_t> file,
                                                                const VaultKey& key) {
  // At least 33 + 16 = 49 bytes, checked first so that the comparison stays in bounds and the
  // subtraction below cannot wrap.
  if (file.size() < kHeaderSize + kTagSize || std::memcmp(file.data(), kMagic.data(), kMagic.size()) != 0) {
    return lib::AppError::Crypto{"the file is not a vault snapshot"};
  }
  const std::uint8_t version = file[kMagic.size()];
  // Checked before decryption, so another version gets its own message instead of looking like a
  // wrong key.
  if (version != kSnapshotVersion) {
    return lib::AppError::Crypto{"snapshot format version " + std::to_string(version) + " is not supported"};
  }
  SecretBytes body(file.size() - kHeaderSize - kTagSize);
  unsigned long long opened = 0;
  const std::uint8_t* nonce = file.data() + kMagic.size() + 1;
  // The tag covers the header as well; a mismatch cannot tell a wrong key from altered bytes,
  // hence the message naming both.
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(body.data(), &opened, nullptr, file.data() + kHeaderSize,
                                                 file.size() - kHeaderSize, file.data(), kHeaderSize, nonce,
                                                 key.data()) != 0) {
    return lib::AppError::Crypto{"the snapshot does not open with this key (a different key or a damaged file)"};
  }
  return decode_body(std::span(body.data(), static_cast<std::size_t>(opened)));
}

}  // namespace secret_store
