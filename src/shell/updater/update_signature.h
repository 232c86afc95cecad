#pragma once
// Verifies an update package against the configured public key. Both come
// as base64 of the signing tool's text files (minisign format): the key file
// "untrusted comment: …\n<base64 of 'Ed' + key id + Ed25519 key>", the
// signature file "untrusted comment: …\n<base64 of 'Ed'|'ED' + key id +
// signature>\ntrusted comment: …\n<base64 of the global signature>". "ED"
// signs the BLAKE2b-512 digest of the package, "Ed" the package itself.
#include <string>
#include <string_view>

namespace shell {

// Empty when the package is genuine, else why it is not.
std::string update_signature_error(std::string_view package, std::string_view signature_base64,
                                   std::string_view pubkey_base64);

}  // namespace shell
