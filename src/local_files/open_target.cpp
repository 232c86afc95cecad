/*
 * Decides whether a piece of text may be opened, and in what form. Web links pass unchanged, mail
 * links pass if they set only plain header fields, and anything else must lead to an existing
 * local file or folder. Each refusal is an error that quotes the text and gives the reason.
 */
#include "local_files/open_target.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "lib/percent_decode.h"
#include "lib/unicode_text.h"
#include "osc_notify/osc_scanner.h"

namespace local_files {
namespace {

lib::AppError refused(const std::string& text, std::string_view why) {
  return lib::AppError::Other{"cannot open " + lib::utf8_lossy(text) + ": " + std::string(why)};
}

std::string lower(std::string_view text) {
  std::string out(text);
  // The parameter is unsigned char because tolower is undefined for negative values, which bytes
  // above 0x7F would be where char is signed.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool has_scheme(std::string_view text, std::string_view scheme) {
  return text.size() > scheme.size() && lower(text.substr(0, scheme.size())) == scheme;
}

// Header fields a mail link may set; others ("attach", "attachment") would
// have the mail program pick up local files.
bool plain_mail_link(std::string_view link) {
  constexpr std::array<std::string_view, 5> k_fields = {"to", "cc", "bcc", "subject", "body"};
  const std::size_t query = link.find('?');
  if (query == std::string_view::npos) return true;
  std::string_view rest = link.substr(query + 1);
  while (!rest.empty()) {
    const std::size_t amp = rest.find('&');
    const std::string_view field = rest.substr(0, amp);
    // Decoded before the comparison, so "%61ttach=x" is recognised as "attach" and refused. A
    // field without "=" is taken whole as the name.
    const std::string name = lower(lib::percent_decode(field.substr(0, field.find('='))));
    if (std::find(k_fields.begin(), k_fields.end(), name) == k_fields.end()) return false;
    // An empty field between two ampersands has an empty name and is refused, while a single
    // trailing ampersand leaves nothing to check.
    rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
  }
  return true;
}

// The path of a file:// URI naming this machine, or nothing.
std::optional<std::string> file_uri_path(std::string_view uri) {
  const std::string_view after = uri.substr(std::string_view("file://").size());
  const std::size_t slash = after.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view host = after.substr(0, slash);
  // No host, "localhost" in any letter case, or this machine's own name exactly as reported.
  if (!host.empty() && lower(host) != "localhost" && host != osc_notify::local_host_name()) return std::nullopt;
  return lib::percent_decode(after.substr(slash));
}

}  // namespace

lib::Result<std::string> local_target(const std::string& text) {
  std::string path = text;
  if (has_scheme(text, "file://")) {
    auto decoded = file_uri_path(text);
    if (!decoded) return refused(text, "the file:// URI names another machine");
    path = std::move(*decoded);
  }
  if (!path.starts_with('/')) return refused(text, "only an absolute path or a file:// URI is opened");
  struct stat info {};
  // A decoded "%00" puts a null byte in the path; stat would stop there and check a shorter path
  // than the one returned.
  if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &info) != 0) {
    return refused(text, "no such file or folder");
  }
  return path;
}

lib::Result<std::string> open_target(const std::string& text) {
  if (has_scheme(text, "http://") || has_scheme(text, "https://")) return text;
  if (has_scheme(text, "mailto:")) {
    if (!plain_mail_link(text)) return refused(text, "a mail link may only set to, cc, bcc, subject and body");
    return text;
  }
  return local_target(text);
}

}  // namespace local_files
