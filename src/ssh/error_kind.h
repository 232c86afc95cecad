#pragma once

#include <string_view>

#include "wire/events/ssh_events.h"

namespace ssh {

// Sorts a failed connect's display text into the kind "ssh:connect_error"
// carries; case is ignored and the first matching rule decides.
wire::SshErrorKind error_kind(std::string_view display_text);

}  // namespace ssh
