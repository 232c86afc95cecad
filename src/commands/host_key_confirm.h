#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "lib/result.h"
#include "ssh/host_key_prompts.h"

namespace commands {

// The user's answer to a host's first-connect question. Without a pending
// question it succeeds and does nothing; a `fingerprint` that names another
// key than the one asked about is refused and leaves the question open.
lib::Result<void> ssh_confirm_host_key(ssh::HostKeyPrompts& prompts, std::int64_t host_id, bool accept,
                                       const std::optional<std::string>& fingerprint);

}  // namespace commands
