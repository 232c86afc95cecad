#pragma once

#include <string>

namespace ssh::keys {

// Why a private key text gives no key to log in with.
struct KeyProblem {
  enum class Kind { NeedsPassphrase, WrongPassphrase, NotAKey, Unsupported };
  Kind kind;
  std::string description;
};

inline KeyProblem needs_passphrase() {
  return {KeyProblem::Kind::NeedsPassphrase, "the key is encrypted and no passphrase was given"};
}
inline KeyProblem wrong_passphrase() {
  return {KeyProblem::Kind::WrongPassphrase, "the passphrase is wrong or the key text is malformed"};
}
inline KeyProblem not_a_key(std::string why) { return {KeyProblem::Kind::NotAKey, std::move(why)}; }
inline KeyProblem unsupported(std::string why) { return {KeyProblem::Kind::Unsupported, std::move(why)}; }

// What a user can do about a cipher Tolmo does not read.
inline constexpr const char* REENCRYPT_ADVICE = "re-encrypt it with `ssh-keygen -p -Z aes256-ctr -f KEY`";

}  // namespace ssh::keys
