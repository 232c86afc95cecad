#pragma once

#include <libssh/libssh.h>

#include <string>

namespace ssh {

// How a server key is shown and compared: its "SHA256:" fingerprint (as
// `ssh-keygen -l -E sha256` prints it) and its algorithm name ("ssh-rsa"
// for every RSA key, whatever hash its signatures use).
struct HostKeyIdentity {
  std::string fingerprint;
  std::string algorithm;
};

// Empty texts when the key cannot be encoded.
HostKeyIdentity host_key_identity(ssh_key key);

}  // namespace ssh
