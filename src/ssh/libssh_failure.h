#pragma once

#include <libssh/libssh.h>

#include <string>
#include <string_view>

namespace ssh {

// Whether the session's connection is gone: the server ended it, or libssh
// closed the socket after a fatal error.
bool session_gone(ssh_session session);

// What a failed libssh step comes to, in Tolmo's words: the server's own
// reason when it ended the connection, what the server offers when no
// algorithm of a kind is one Tolmo supports, libssh's own text otherwise.
std::string libssh_failure_text(ssh_session session);

// The same for a libssh error text already taken from its session.
std::string failure_text_of(std::string_view libssh_error, bool gone);

}  // namespace ssh
