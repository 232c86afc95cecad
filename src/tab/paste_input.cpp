/*
 * Turns pasted bytes into what the program should receive. paste_bytes first settles the line
 * ends, then asks the engine whether bracketed paste is on, and only in that case strips end
 * markers and adds the start and end markers around the rest.
 */
#include "tab/paste_input.h"

#include <algorithm>
#include <array>

namespace tab {

namespace {

constexpr std::array<std::uint8_t, 6> PASTE_START = {0x1B, '[', '2', '0', '0', '~'};
constexpr std::array<std::uint8_t, 6> PASTE_END = {0x1B, '[', '2', '0', '1', '~'};

bool contains_end_marker(const Bytes& bytes) {
  return std::search(bytes.begin(), bytes.end(), PASTE_END.begin(), PASTE_END.end()) != bytes.end();
}

// One pass: every occurrence, scanning on after each removed one.
Bytes remove_end_markers_once(const Bytes& bytes) {
  Bytes out;
  out.reserve(bytes.size());
  auto at = bytes.begin();
  for (;;) {
    const auto found = std::search(at, bytes.end(), PASTE_END.begin(), PASTE_END.end());
    out.insert(out.end(), at, found);
    if (found == bytes.end()) break;
    at = found + PASTE_END.size();
  }
  return out;
}

}  // namespace

Bytes normalize_paste_newlines(const Bytes& bytes) {
  // Without an LF there is nothing to change, and a lone CR stays as it is.
  if (std::find(bytes.begin(), bytes.end(), '\n') == bytes.end()) return bytes;
  Bytes out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      out.push_back('\r');
      // Skips the LF of the pair, so "a CR LF b LF c" gives "a CR b CR c" and no doubled line end.
      ++i;
    } else if (bytes[i] == '\n') {
      out.push_back('\r');
    } else {
      out.push_back(bytes[i]);
    }
  }
  return out;
}

// ESC [ 2 0, a whole marker, then 1 ~ leaves a new marker after one pass, which the second pass
// removes. A pass that finds a marker shortens the bytes, so the loop ends.
Bytes strip_paste_end_marker(const Bytes& bytes) {
  Bytes out = remove_end_markers_once(bytes);
  while (contains_end_marker(out)) out = remove_end_markers_once(out);
  return out;
}

Bytes paste_bytes(TabEngine& engine, const Bytes& pasted) {
  Bytes normalized = normalize_paste_newlines(pasted);
  // A mode that cannot be read counts as off.
  if (!engine.mode(MODE_BRACKETED_PASTE).value_or(false)) return normalized;
  // Stripping comes before the bracket is added, or the closing marker would be removed too.
  const Bytes stripped = strip_paste_end_marker(normalized);
  Bytes out;
  out.reserve(stripped.size() + PASTE_START.size() + PASTE_END.size());
  out.insert(out.end(), PASTE_START.begin(), PASTE_START.end());
  out.insert(out.end(), stripped.begin(), stripped.end());
  out.insert(out.end(), PASTE_END.begin(), PASTE_END.end());
  return out;
}

}  // namespace tab
