/*
 * Overwrites in place the secrets of whichever login method the settings hold; a method other than
 * password or key is left untouched.
 */
#include "ssh/settings_secrets.h"

#include "ssh/secret_text.h"

namespace ssh {

void wipe_secrets(wire::SshConnectConfig& config) {
  std::visit(
      [](auto& method) {
        using M = std::decay_t<decltype(method)>;
        if constexpr (std::is_same_v<M, wire::SshAuthConfig::Password>) {
          wipe(method.password);
        } else if constexpr (std::is_same_v<M, wire::SshAuthConfig::Key>) {
          wipe(method.private_key);
          // The passphrase is optional, so it is wiped only when present.
          if (method.passphrase) wipe(*method.passphrase);
        }
      },
      config.auth.method);
}

}  // namespace ssh
