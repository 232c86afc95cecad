/*
 * Both functions run the same byte-by-byte escaper; they differ in the outer quotes and in whether
 * a quote inside the text is escaped.
 */
#include "lib/debug_quote.h"

#include <cstdio>

namespace lib {
namespace {

void append_escaped(std::string& out, std::string_view text, bool quotes) {
  // Unsigned, so bytes from 0x80 up are not taken for negative control values and UTF-8 text
  // passes through unchanged.
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += quotes ? "\\\"" : "\"";
        break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u{%x}", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
}

}  // namespace

// Appended piece by piece: GCC 12 at -O3 takes `"\"" + std::string` for an
// overlapping copy and warns (-Wrestrict).
std::string debug_quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  append_escaped(out, text, true);
  out += '"';
  return out;
}

std::string escape_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_escaped(out, text, false);
  return out;
}

}  // namespace lib
