#pragma once

#include <string.h>

#include <string>

namespace ssh {

// Overwrites a secret's bytes before the text is let go.
inline void wipe(std::string& secret) {
  explicit_bzero(secret.data(), secret.size());
  secret.clear();
}

}  // namespace ssh
