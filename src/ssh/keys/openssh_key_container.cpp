#include "ssh/keys/openssh_key_container.h"

#include <sodium.h>

#include "sftp/packet_reader.h"
#include "ssh/keys/ssh_wire.h"

namespace ssh::keys {
namespace {

constexpr std::string_view CONTAINER_MAGIC{"openssh-key-v1\0", 15};
constexpr std::size_t ARMOUR_LINE_LENGTH = 70;

// The Base64 between the armour lines, decoded.
std::optional<KeyBytes> armoured_bytes(std::string_view text) {
  const std::size_t begin = text.find(OPENSSH_KEY_BEGIN);
  if (begin == std::string_view::npos) return std::nullopt;
  const std::size_t body = begin + OPENSSH_KEY_BEGIN.size();
  const std::size_t end = text.find(OPENSSH_KEY_END, body);
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view base64 = text.substr(body, end - body);
  KeyBytes bytes(base64.size() / 4 * 3 + 3);
  std::size_t length = 0;
  if (sodium_base642bin(bytes.data(), bytes.size(), base64.data(), base64.size(), " \t\r\n", &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

template <class Bytes>
Bytes field_copy(std::span<const std::uint8_t> field) {
  return Bytes(field.begin(), field.end());
}

}  // namespace

bool is_openssh_key_text(std::string_view text) { return text.find(OPENSSH_KEY_BEGIN) != std::string_view::npos; }

std::optional<OpensshKeyContainer> parse_openssh_key(std::string_view text) {
  if (text.size() > MAX_KEY_TEXT_BYTES) return std::nullopt;
  auto bytes = armoured_bytes(text);
  if (!bytes) return std::nullopt;
  // The container speaks SSH's wire forms, as SFTP packets do.
  sftp::PacketReader in(as_text(*bytes));
  std::string_view magic, cipher, kdf, kdf_options, public_key, private_section;
  std::uint32_t key_count = 0;
  if (!in.bytes(CONTAINER_MAGIC.size(), magic) || magic != CONTAINER_MAGIC) return std::nullopt;
  // OpenSSH writes, and reads, exactly one key per file.
  if (!in.string(cipher) || !in.string(kdf) || !in.string(kdf_options) || !in.u32(key_count) || key_count != 1u ||
      !in.string(public_key) || !in.string(private_section)) {
    return std::nullopt;
  }
  OpensshKeyContainer container;
  container.cipher = cipher;
  container.kdf = kdf;
  container.kdf_options = field_copy<std::vector<std::uint8_t>>(as_bytes(kdf_options));
  container.public_key = field_copy<std::vector<std::uint8_t>>(as_bytes(public_key));
  container.private_section = field_copy<KeyBytes>(as_bytes(private_section));
  container.trailer = field_copy<std::vector<std::uint8_t>>(as_bytes(in.rest()));
  return container;
}

lib::SecretString openssh_key_text(std::span<const std::uint8_t> public_key,
                                   std::span<const std::uint8_t> private_section) {
  KeyBytes blob(CONTAINER_MAGIC.begin(), CONTAINER_MAGIC.end());
  put_string(blob, "none");
  put_string(blob, "none");
  put_string(blob, std::string_view());
  put_u32(blob, 1);
  put_string(blob, public_key);
  put_string(blob, private_section);
  lib::SecretString base64(sodium_base64_ENCODED_LEN(blob.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(base64.data(), base64.size(), blob.data(), blob.size(), sodium_base64_VARIANT_ORIGINAL);
  base64.resize(base64.size() - 1);  // the terminating NUL
  lib::SecretString text(OPENSSH_KEY_BEGIN);
  text += '\n';
  for (std::size_t at = 0; at < base64.size(); at += ARMOUR_LINE_LENGTH) {
    text.append(base64, at, ARMOUR_LINE_LENGTH);
    text += '\n';
  }
  text.append(OPENSSH_KEY_END);
  text += '\n';
  return text;
}

}  // namespace ssh::keys
