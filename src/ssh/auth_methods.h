#pragma once

#include <string>

#include "wire/decode/ssh_connect_config.h"

namespace ssh {

// Whether a server whose refusal listed `offered` (libssh's
// SSH_AUTH_METHOD_* bits) takes a login of the host's kind at all:
// password or keyboard-interactive for a password, publickey for a key or
// the agent.
bool offers_a_fitting_method(const wire::SshAuthConfig& auth, int offered);

// The refusal of a server that takes no login of the host's kind, naming
// what it does take.
std::string no_fitting_method_text(const wire::SshAuthConfig& auth, int offered);

}  // namespace ssh
