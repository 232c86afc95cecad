#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "wire/decode/ssh_connect_config.h"
#include "ssh/host_key_prompts.h"
#include "ssh/io_waiter.h"
#include "ssh/session_handle.h"
#include "tab/event_emitter.h"

namespace ssh {

// TCP connect, identification exchange and first key exchange together;
// the user's host-key question does not count.
inline constexpr std::chrono::seconds CONNECT_LIMIT{20};
inline constexpr std::chrono::seconds HOST_KEY_QUESTION_LIMIT{120};
// How long one login request waits for the server's answer: one password,
// one key, one keyboard-interactive round, or the agent's keys in turn
// (a server ends a login after a handful of refusals anyway).
inline constexpr std::chrono::seconds LOGIN_REQUEST_LIMIT{30};
inline constexpr std::uint64_t REKEY_BYTES = 1ull << 30;
inline constexpr std::uint32_t REKEY_SECONDS = 3600;

inline constexpr const char* AUTH_REFUSED = "authentication failed (check password / key / agent identities)";
inline constexpr const char* NO_AGENT_IDENTITIES = "ssh-agent has no identities loaded (try `ssh-add`)";
inline constexpr const char* HOST_KEY_REFUSED = "Unknown server key";

// What an attempt is given: the host's settings (secrets included) and the
// fingerprint its server key must match, none on a first connect.
struct AttemptSettings {
  std::int64_t host_id = 0;
  const wire::SshConnectConfig* config = nullptr;
  std::optional<std::string> known_fingerprint;
};

struct AttemptServices {
  IoWaiter* waiter = nullptr;
  std::shared_ptr<tab::EventEmitter> emitter;
  std::shared_ptr<HostKeyPrompts> prompts;
  // Wakes the waiting actor when the user's answer arrives.
  std::function<void()> wake;
};

struct AttemptOutcome {
  // An authenticated session (non-blocking), or none with `error`.
  UniqueSession session;
  std::string error;  // the AppError::Ssh text
  bool cancelled = false;
  // The fingerprint of the key this session was made with (pinned for its
  // re-keys), and whether the user accepted it during this attempt.
  std::string fingerprint;
  bool accepted_now = false;
  // The user trusted the key but the server hung up meanwhile (its login
  // grace time ran out): worth one more attempt with that key trusted.
  bool retry_trusted = false;
  // The server's key is not the known one (the mismatch event is out).
  bool key_mismatch = false;
  // A step ran out of time waiting for the server: nothing was refused.
  bool server_quiet = false;
};

// One connect attempt: TCP over every resolved address, handshake, the
// host-key check (with the user's question on a first connect) and one
// login with the single configured method.
AttemptOutcome connect_and_authenticate(const AttemptSettings& settings, const AttemptServices& services);

}  // namespace ssh
