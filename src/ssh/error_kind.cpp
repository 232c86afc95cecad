/*
 * Classifies an error text by searching its lower-case copy for fixed phrases.
 */
#include "ssh/error_kind.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace ssh {
namespace {

bool contains_any(const std::string& text, std::initializer_list<std::string_view> phrases) {
  return std::any_of(phrases.begin(), phrases.end(),
                     [&](std::string_view p) { return text.find(p) != std::string::npos; });
}

}  // namespace

wire::SshErrorKind error_kind(std::string_view display_text) {
  std::string text(display_text);
  // tolower needs a value in the unsigned char range; a negative plain char would be undefined
  // behaviour.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  // Auth is tested first, so "connect: authentication failed" counts as Auth although it has the
  // connect prefix. The phrases must be lower case to match.
  if (contains_any(text, {"authentication failed", "password auth", "publickey auth", "parse private key", "key wrap",
                          "agent auth"})) {
    return wire::SshErrorKind::Auth;
  }
  if (text.starts_with("connect:") || contains_any(text, {"could not resolve", "io error", "connection refused"})) {
    return wire::SshErrorKind::Connect;
  }
  if (contains_any(text, {"channel open", "request pty", "request shell"})) return wire::SshErrorKind::Channel;
  return wire::SshErrorKind::Other;
}

}  // namespace ssh
