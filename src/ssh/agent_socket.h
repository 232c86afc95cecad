#pragma once

#include <cstddef>
#include <string>
#include <variant>

namespace ssh {

// A connection to the SSH agent named by SSH_AUTH_SOCK (the caller owns
// the descriptor), or why there is none.
struct AgentSocket {
  int fd = -1;
};
struct AgentError {
  std::string description;
};

std::variant<AgentSocket, AgentError> connect_agent();

// How many identities the agent holds (the agent's identity list).
std::variant<std::size_t, AgentError> agent_identity_count(int fd);

}  // namespace ssh
