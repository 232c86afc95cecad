#pragma once

#include "wire/decode/ssh_connect_config.h"

namespace ssh {

// Overwrites the password, private key and passphrase that a host's
// settings hold, so that they do not linger in freed memory.
void wipe_secrets(wire::SshConnectConfig& config);

// A copy of a host's settings whose secrets are wiped when it goes.
struct ScopedSettings {
  explicit ScopedSettings(wire::SshConnectConfig c) : config(std::move(c)) {}
  ~ScopedSettings() { wipe_secrets(config); }
  ScopedSettings(const ScopedSettings&) = delete;
  ScopedSettings& operator=(const ScopedSettings&) = delete;

  wire::SshConnectConfig config;
};

// Wipes the secrets of settings held elsewhere (a command's decoded
// arguments) when the scope that used them ends.
class WipedAtScopeEnd {
 public:
  explicit WipedAtScopeEnd(wire::SshConnectConfig& config) : config_(config) {}
  ~WipedAtScopeEnd() { wipe_secrets(config_); }
  WipedAtScopeEnd(const WipedAtScopeEnd&) = delete;
  WipedAtScopeEnd& operator=(const WipedAtScopeEnd&) = delete;

 private:
  wire::SshConnectConfig& config_;
};

}  // namespace ssh
