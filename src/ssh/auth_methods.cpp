/*
 * Tests a login against the method bits a server offered and words the failure when none fits.
 * Both public functions divide logins alike: a password on one side, a key or the agent on the
 * other.
 */
#include "ssh/auth_methods.h"

#include <libssh/libssh.h>

#include <array>
#include <utility>

namespace ssh {
namespace {

constexpr std::array<std::pair<int, const char*>, 5> METHOD_NAMES = {{
    {SSH_AUTH_METHOD_PUBLICKEY, "publickey"},
    {SSH_AUTH_METHOD_PASSWORD, "password"},
    {SSH_AUTH_METHOD_INTERACTIVE, "keyboard-interactive"},
    {SSH_AUTH_METHOD_HOSTBASED, "hostbased"},
    {SSH_AUTH_METHOD_GSSAPI_MIC, "gssapi-with-mic"},
}};

bool is_password(const wire::SshAuthConfig& auth) {
  return std::holds_alternative<wire::SshAuthConfig::Password>(auth.method);
}

const char* login_kind(const wire::SshAuthConfig& auth) {
  if (is_password(auth)) return "password";
  return std::holds_alternative<wire::SshAuthConfig::Key>(auth.method) ? "key" : "ssh-agent";
}

}  // namespace

bool offers_a_fitting_method(const wire::SshAuthConfig& auth, int offered) {
  // A password can also answer a keyboard-interactive prompt, while a key and the agent both log
  // in by publickey. With only the publickey bit offered, a password login masks to 0 and does not
  // fit.
  const int fitting = is_password(auth) ? (SSH_AUTH_METHOD_PASSWORD | SSH_AUTH_METHOD_INTERACTIVE)
                                        : SSH_AUTH_METHOD_PUBLICKEY;
  return (offered & fitting) != 0;
}

std::string no_fitting_method_text(const wire::SshAuthConfig& auth, int offered) {
  std::string names;
  for (const auto& [bit, name] : METHOD_NAMES) {
    if ((offered & bit) == 0) continue;
    if (!names.empty()) names += ", ";
    names += name;
  }
  // Offered bits without a row in the table add no name, so the list can be empty here.
  if (names.empty()) names = "no method Tolmo knows";
  return "authentication failed: the server offers " + names + ", none of which fits this host's login by " +
         login_kind(auth);
}

}  // namespace ssh
