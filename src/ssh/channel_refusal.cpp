/*
 * Turns libssh's error text for a failed channel open into a reason code and the server's words,
 * and recognises name lookup failures among those words. Text of another shape yields no refusal.
 */
#include "ssh/channel_refusal.h"

#include <array>
#include <cstdlib>
#include <string_view>

namespace ssh {

bool ChannelRefusal::name_unresolved() const {
  if (code != OPEN_CONNECT_FAILED) return false;
  // getaddrinfo's texts, as servers pass them on.
  static constexpr std::array<std::string_view, 5> resolver_words = {
      "Name or service not known", "No address associated with hostname", "Temporary failure in name resolution",
      "Non-recoverable failure in name resolution", "nodename nor servname provided"};
  for (std::string_view w : resolver_words) {
    if (words.find(w) != std::string::npos) return true;
  }
  return false;
}

std::optional<ChannelRefusal> channel_refusal(const std::string& libssh_error) {
  constexpr std::string_view head = "Channel opening failure: channel ";
  const auto start = libssh_error.find(head);
  if (start == std::string::npos) return std::nullopt;
  // Searching past the head skips the channel number, whatever its length.
  const auto open = libssh_error.find(" error (", start + head.size());
  if (open == std::string::npos) return std::nullopt;
  const auto code_at = open + 8;
  const auto close = libssh_error.find(')', code_at);
  // Ten digits are enough for any 32-bit code; an empty or longer field is rejected before
  // conversion.
  if (close == std::string::npos || close == code_at || close - code_at > 10) return std::nullopt;
  const std::string digits = libssh_error.substr(code_at, close - code_at);
  if (digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  ChannelRefusal refusal;
  refusal.code = static_cast<std::uint32_t>(std::strtoul(digits.c_str(), nullptr, 10));
  // Skips the parenthesis and the space after it: "error (2) Connection refused" gives code 2 and
  // "Connection refused". Text ending at the parenthesis gives empty words, as substr would throw
  // for a start beyond the end.
  refusal.words = close + 2 <= libssh_error.size() ? libssh_error.substr(close + 2) : "";
  return refusal;
}

}  // namespace ssh
