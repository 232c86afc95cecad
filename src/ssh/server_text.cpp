#include "ssh/server_text.h"

#include "lib/debug_quote.h"
#include "lib/unicode_text.h"

namespace ssh {
namespace {

// Cut on a character boundary, so that no half character turns into U+FFFD.
std::string cut(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return lib::utf8_lossy(text);
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return lib::utf8_lossy(text.substr(0, end)) + "…";
}

}  // namespace

std::string shown_server_text(std::string_view text, std::size_t limit) {
  return lib::escape_controls(cut(text, limit));
}

std::string quoted_server_text(std::string_view text, std::size_t limit) {
  return lib::debug_quote(cut(text, limit));
}

}  // namespace ssh
