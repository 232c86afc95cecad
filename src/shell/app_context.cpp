/*
 * Reads and writes three-part version numbers and joins the content security policy into one
 * header value for a page.
 */
#include "shell/app_context.h"

#include <charconv>

namespace shell {
namespace {

// Refuses leading zeros ("01", though "0" is fine), trailing characters and values too large for
// int.
bool parse_number(std::string_view text, int& out) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string Version::text() const {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

bool parse_version(std::string_view text, Version& out) {
  const auto first = text.find('.');
  const auto second = first == std::string_view::npos ? first : text.find('.', first + 1);
  if (second == std::string_view::npos) return false;
  Version v;
  if (!parse_number(text.substr(0, first), v.major) ||
      !parse_number(text.substr(first + 1, second - first - 1), v.minor) ||
      !parse_number(text.substr(second + 1), v.patch)) {
    return false;
  }
  out = v;
  return true;
}

std::string SecurityPolicy::header_for(const std::vector<std::string>& script_hashes) const {
  std::string out;
  for (const auto& directive : directives) {
    if (!out.empty()) out += "; ";
    out += directive;
    // Hashes go at the end of the script directive: "default-src 'self'" and "script-src 'self'"
    // with one hash H give "default-src 'self'; script-src 'self' H".
    if (directive.starts_with("script-src")) {
      for (const auto& hash : script_hashes) out += " " + hash;
    }
  }
  return out;
}

}  // namespace shell
