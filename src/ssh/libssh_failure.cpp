#include "ssh/libssh_failure.h"

#include <array>
#include <cctype>
#include <optional>
#include <utility>

#include "ssh/server_text.h"

namespace ssh {
namespace {

// libssh 0.10's texts for a server's disconnect message, for a connection
// that closed without one, and for a key exchange with nothing in common.
constexpr std::string_view DISCONNECT_PREFIX = "Received SSH_MSG_DISCONNECT: ";
constexpr std::string_view SOCKET_CLOSED = "Socket error: disconnected";
constexpr std::string_view NO_MATCH_PREFIX = "kex error : no match for method ";
constexpr std::string_view SERVER_LIST = ": server [";
constexpr std::string_view CLIENT_LIST = "], client [";

// libssh's names of the negotiated kinds, as the user knows them.
constexpr std::array<std::pair<std::string_view, const char*>, 8> KIND_NAMES = {{
    {"kex algos", "key exchange methods"},
    {"server host key algo", "host key types"},
    {"encryption client->server", "ciphers"},
    {"encryption server->client", "ciphers"},
    {"mac algo client->server", "MACs"},
    {"mac algo server->client", "MACs"},
    {"compression algo client->server", "compression methods"},
    {"compression algo server->client", "compression methods"},
}};

constexpr std::size_t SHOWN_LIST_BYTES = 300;

// Names in a key exchange list that announce protocol extensions rather
// than name a method.
constexpr std::array<std::string_view, 2> EXTENSION_MARKERS = {"ext-info-", "kex-strict-"};

bool is_extension_marker(std::string_view name) {
  for (std::string_view marker : EXTENSION_MARKERS) {
    if (name.starts_with(marker)) return true;
  }
  return false;
}

// A server's comma-separated name list, markers left out, as the user reads it.
std::string shown_offer(std::string_view list) {
  std::string names;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view name = list.substr(0, comma);
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    if (name.empty() || is_extension_marker(name)) continue;
    if (!names.empty()) names += ", ";
    names += name;
  }
  return names.empty() ? std::string("none") : shown_server_text(names, SHOWN_LIST_BYTES);
}

std::string kind_name(std::string_view method) {
  for (const auto& [libssh, words] : KIND_NAMES) {
    if (method == libssh) return words;
  }
  return "algorithms (" + shown_server_text(method) + ")";
}

// "kex error : no match for method M: server [S], client [C]".
std::optional<std::string> no_match_text(std::string_view error) {
  if (!error.starts_with(NO_MATCH_PREFIX)) return std::nullopt;
  const std::string_view rest = error.substr(NO_MATCH_PREFIX.size());
  const std::size_t server_at = rest.find(SERVER_LIST);
  if (server_at == std::string_view::npos) return std::nullopt;
  const std::size_t list_at = server_at + SERVER_LIST.size();
  const std::size_t list_end = rest.rfind(CLIENT_LIST);
  if (list_end == std::string_view::npos || list_end < list_at) return std::nullopt;
  const std::string_view offered = rest.substr(list_at, list_end - list_at);
  return "Tolmo supports none of the " + kind_name(rest.substr(0, server_at)) + " the server offers (" +
         shown_offer(offered) + ")";
}

// "Received SSH_MSG_DISCONNECT: CODE:REASON".
std::optional<std::string> disconnect_text(std::string_view error) {
  if (!error.starts_with(DISCONNECT_PREFIX)) return std::nullopt;
  std::string_view rest = error.substr(DISCONNECT_PREFIX.size());
  while (!rest.empty() && std::isdigit(static_cast<unsigned char>(rest.front()))) rest.remove_prefix(1);
  if (!rest.empty() && rest.front() == ':') rest.remove_prefix(1);
  if (rest.empty() || rest == "no error") return "the server ended the connection";
  return "the server ended the connection: " + quoted_server_text(rest);
}

}  // namespace

bool session_gone(ssh_session session) {
  return ssh_get_fd(session) < 0 || (ssh_get_status(session) & (SSH_CLOSED | SSH_CLOSED_ERROR)) != 0;
}

std::string failure_text_of(std::string_view libssh_error, bool gone) {
  if (auto text = no_match_text(libssh_error)) return std::move(*text);
  if (auto text = disconnect_text(libssh_error)) return std::move(*text);
  if (libssh_error == SOCKET_CLOSED || (gone && libssh_error.empty())) return "the server closed the connection";
  return shown_server_text(libssh_error, 1024);
}

std::string libssh_failure_text(ssh_session session) {
  return failure_text_of(ssh_get_error(session), session_gone(session));
}

}  // namespace ssh
