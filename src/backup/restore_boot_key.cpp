/*
 * Moves a staged boot key to where the next start looks for it. The hexadecimal text is read,
 * trimmed and decoded by staged_key; the key then goes to the keyring, and to the key file when
 * the keyring does not take it.
 */
#include "backup/restore_boot_key.h"

#include <sodium.h>

#include <optional>
#include <string_view>
#include <variant>

#include "backup/durable_dir.h"
#include "backup/file_bytes.h"
#include "lib/data_dir.h"
#include "secret_store/hex_key.h"
#include "secure_store/boot_key.h"
#include "secure_store/linux/keychain.h"

namespace backup {
namespace {

// The result is a view into `text`, so it must not outlive that buffer; blank text gives an empty
// view.
std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::optional<secure_store::BootKey> staged_key(const std::filesystem::path& staged_hex) {
  auto text = read_small_file(staged_hex, 1024);
  if (!text) return std::nullopt;
  const std::string_view hex = trimmed(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
  auto bytes = secret_store::decode_hex(hex);
  // `hex` points into this buffer, so the wipe has to follow the decoding, and it runs before the
  // check so that refused text is wiped too.
  sodium_memzero(text->data(), text->size());
  if (!bytes || bytes.value().size() != secure_store::BootKey::kSize) return std::nullopt;
  return secure_store::BootKey(bytes.value().data());
}

}  // namespace

void restore_boot_key(const std::filesystem::path& staged_hex, const std::filesystem::path& data_dir) {
  auto key = staged_key(staged_hex);
  if (!key) return;
  const std::filesystem::path key_file = data_dir / "vault.key";
  if (std::holds_alternative<std::monostate>(secure_store::linux::keychain_store(*key))) {
    remove_durably(key_file);
    return;
  }
  // Failures here are not reported: start-up goes on, and the resolution
  // then meets the restored vault with whatever key it finds.
  if (!lib::ensure_data_dir()) return;
  (void)write_durably(key_file, std::string_view(reinterpret_cast<const char*>(key->data()), secure_store::BootKey::kSize),
                0600);
}

}  // namespace backup
