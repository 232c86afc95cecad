/*
 * A state machine that picks OSC sequences out of terminal output. feed collects the body between
 * ESC ] and its terminator, BEL or ESC \, and dispatch splits it at the first semicolon into a
 * command number and the rest, then adds to the chunk's result. working_directory handles the file
 * URIs of command 7. state_ and body_ outlive a call, so the chunks of one stream must go to one
 * scanner in order.
 */
#include "osc_notify/osc_scanner.h"

#include <unistd.h>

#include <climits>
#include <cstring>
#include <string_view>

#include "lib/percent_decode.h"
#include "lib/unicode_text.h"

namespace osc_notify {

namespace {

constexpr std::uint8_t ESC = 0x1B;
constexpr std::uint8_t BEL = 0x07;

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string strip_quotes(std::string_view text) {
  while (!text.empty() && text.front() == '"') text.remove_prefix(1);
  while (!text.empty() && text.back() == '"') text.remove_suffix(1);
  return std::string(text);
}

}  // namespace

std::string local_host_name() {
  // Zero-filled, and gethostname is told of one byte less, so the name stays terminated even if it
  // is cut short.
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

OscScanner::OscScanner(std::string host_name) : host_name_(std::move(host_name)) {}

OscScanResult OscScanner::feed(std::span<const std::uint8_t> chunk) {
  OscScanResult result;
  for (std::size_t i = 0; i < chunk.size(); ++i) {
    if (state_ == 0) {
      // Outside a sequence only ESC matters; most output has none.
      const void* esc = std::memchr(chunk.data() + i, ESC, chunk.size() - i);
      // No ESC in what is left: the state stays 0 and the chunk is done.
      if (!esc) break;
      i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(esc) - chunk.data());
    }
    const std::uint8_t b = chunk[i];
    switch (state_) {
      case 0:
        if (b == ESC) state_ = 1;
        break;
      case 1:
        if (b == ']') {
          body_.clear();
          state_ = 2;
        } else if (b != ESC) {
          state_ = 0;
        }
        break;
      case 2:
        if (b == BEL) {
          dispatch(result, OscTerminator::Bel);
          state_ = 0;
        } else if (b == ESC) {
          state_ = 3;
        } else if (body_.size() < MAX_BODY) {
          body_ += static_cast<char>(b);
        }
        break;
      default:
        if (b == '\\') {
          dispatch(result, OscTerminator::St);
          state_ = 0;
        } else if (b == ']') {
          body_.clear();
          state_ = 2;
        } else {
          state_ = 0;
        }
        break;
    }
  }
  return result;
}

void OscScanner::dispatch(OscScanResult& result, OscTerminator terminator) {
  // Decoded only once the body is complete, so a character split between two chunks is joined
  // before invalid bytes are replaced.
  const std::string body = lib::utf8_lossy(body_);
  body_.clear();
  const std::size_t semi = body.find(';');
  if (semi == std::string::npos) return;
  const std::string_view number = std::string_view(body).substr(0, semi);
  const std::string rest = body.substr(semi + 1);

  if (number == "7") {
    working_directory(result, rest);
  } else if (number == "9") {
    const std::size_t inner = rest.find(';');
    // Only a lone "4" before the semicolon counts: "4;1;50" is dropped, while "12;x" is a
    // notification with that whole text.
    if (inner == 1 && rest[0] == '4') return;  // progress report
    if (inner == 1 && rest[0] == '9') {
      std::string path = strip_quotes(std::string_view(rest).substr(2));
      if (!path.empty()) result.cwd = std::move(path);
      return;
    }
    result.notifications.push_back({std::nullopt, rest});
  } else if (number == "777") {
    const std::size_t inner = rest.find(';');
    if (inner == std::string::npos || std::string_view(rest).substr(0, inner) != "notify") return;
    const std::string text = rest.substr(inner + 1);
    // Only the first semicolon separates title and body: "Title;Body;with" gives "Title" and
    // "Body;with".
    const std::size_t split = text.find(';');
    if (split == std::string::npos) {
      result.notifications.push_back({text, std::nullopt});
    } else {
      result.notifications.push_back({text.substr(0, split), text.substr(split + 1)});
    }
  } else if ((number == "10" || number == "11") && rest == "?") {
    result.color_queries.push_back(
        {number == "10" ? ColorQuery::Kind::Foreground : ColorQuery::Kind::Background, terminator});
  }
}

void OscScanner::working_directory(OscScanResult& result, const std::string& rest) const {
  constexpr std::string_view scheme = "file://";
  if (rest.size() < scheme.size() || std::string_view(rest).substr(0, scheme.size()) != scheme) return;
  const std::string_view after = std::string_view(rest).substr(scheme.size());
  const std::size_t slash = after.find('/');
  if (slash == std::string_view::npos) return;
  // Only this machine's directories mean anything to a local lookup.
  const std::string_view host = after.substr(0, slash);
  // An empty host means this machine. With an empty host_name_, only that and "localhost" pass.
  if (!host.empty() && host != "localhost" && host != host_name_) return;
  std::string path = lib::utf8_lossy(lib::percent_decode(after.substr(slash)));
  // Turns "/C:/x" into "C:/x", as a URI puts a slash before the drive letter.
  if (path.size() > 2 && path[0] == '/' && is_ascii_letter(path[1]) && path[2] == ':') path.erase(0, 1);
  result.cwd = std::move(path);
}

}  // namespace osc_notify
