#include "lib/debug_quote.h"

#include <cstdio>

namespace lib {
namespace {

std::string escaped(std::string_view text, bool quotes) {
  std::string out;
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
  return out;
}

}  // namespace

std::string debug_quote(std::string_view text) { return "\"" + escaped(text, true) + "\""; }

std::string escape_controls(std::string_view text) { return escaped(text, false); }

}  // namespace lib
