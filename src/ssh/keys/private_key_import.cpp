#include "ssh/keys/private_key_import.h"

#include <libssh/libssh.h>

#include "ssh/keys/ec_curve.h"
#include "ssh/keys/non_key_text.h"
#include "ssh/keys/openssh_key_container.h"
#include "ssh/keys/pkcs8_key.h"
#include "ssh/keys/private_section_cipher.h"

namespace ssh::keys {
namespace {

struct PassphraseRequest {
  bool asked = false;
};

int refuse_passphrase(const char*, char*, size_t, int, int, void* userdata) {
  static_cast<PassphraseRequest*>(userdata)->asked = true;
  return SSH_ERROR;
}

// libssh's reading of a text that holds no encrypted OpenSSH container.
ImportedKey libssh_import(const char* text, const std::string* passphrase) {
  ssh_key raw = nullptr;
  PassphraseRequest ask;
  const char* given = passphrase ? passphrase->c_str() : nullptr;
  if (ssh_pki_import_privkey_base64(text, given, refuse_passphrase, &ask, &raw) == SSH_OK) return {UniqueKey(raw), {}};
  if (ask.asked && passphrase == nullptr) return {nullptr, needs_passphrase()};
  // libssh does not say why it failed; with a passphrase given, that is
  // the likely reason.
  if (passphrase != nullptr) return {nullptr, wrong_passphrase()};
  return {nullptr, not_a_key(NOT_A_READABLE_KEY)};
}

ImportedKey import_openssh(const std::string& text, const std::string* passphrase) {
  const auto container = parse_openssh_key(text);
  if (!container) return {nullptr, not_a_key("the OpenSSH private key text is damaged")};
  auto section = open_private_section(*container, passphrase);
  if (auto* problem = std::get_if<KeyProblem>(&section)) return {nullptr, std::move(*problem)};
  const lib::SecretString clear = openssh_key_text(container->public_key, std::get<KeyBytes>(section));
  ImportedKey imported = libssh_import(clear.c_str(), nullptr);
  if (imported.problem) imported.problem = unsupported("the key is of a type Tolmo cannot log in with");
  return imported;
}

ImportedKey import_pkcs8(const std::string& text, const std::string* passphrase) {
  auto reading = read_pkcs8_key(text, passphrase);
  if (auto* problem = std::get_if<KeyProblem>(&reading)) return {nullptr, std::move(*problem)};
  const auto& converted = std::get<std::optional<lib::SecretString>>(reading);
  if (converted) return libssh_import(converted->c_str(), nullptr);
  return libssh_import(text.c_str(), passphrase);
}

}  // namespace

ImportedKey import_private_key(const std::string& text, const std::string* passphrase) {
  if (auto description = non_key_description(text)) return {nullptr, not_a_key(std::move(*description))};
  if (is_openssh_key_text(text)) return import_openssh(text, passphrase);
  if (is_pkcs8_key_text(text)) return import_pkcs8(text, passphrase);
  if (auto problem = pem_ec_curve_problem(text, passphrase)) return {nullptr, std::move(*problem)};
  return libssh_import(text.c_str(), passphrase);
}

}  // namespace ssh::keys
