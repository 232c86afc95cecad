/*
 * Converts between the bytes of a path and text that a page can carry, so that
 * path_from_page(path_for_page(x)) returns the same path. Ordinary names pass unchanged; the rest
 * are put in double quotes with backslash escapes, and a leading quote tells the two forms apart.
 */
#include "git/path_text.h"

#include "lib/unicode_text.h"

namespace git {
namespace {

// Paired by index with kEscapeLetters: the tab at index 2 goes with 't' at index 2. Both must
// change together.
constexpr std::string_view kNamedEscapes = "\a\b\t\n\v\f\r\"\\";
constexpr std::string_view kEscapeLetters = "abtnvfr\"\\";

// Writes exactly three digits, taking 2, 3 and 3 bits: 0xE9 becomes \351.
void append_octal(std::string& out, unsigned char byte) {
  out += '\\';
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

std::string quoted(std::string_view bytes) {
  std::string out = "\"";
  for (std::size_t pos = 0; pos < bytes.size();) {
    const auto byte = static_cast<unsigned char>(bytes[pos]);
    // Named escapes come first, or a newline would be caught by the control range and written as
    // \012.
    if (const auto named = kNamedEscapes.find(static_cast<char>(byte)); named != std::string_view::npos) {
      out += '\\';
      out += kEscapeLetters[named];
      ++pos;
    } else if (byte < 0x20 || byte == 0x7F) {
      append_octal(out, byte);
      ++pos;
    } else if (const std::size_t length = lib::utf8_sequence_length(bytes, pos); length > 0) {
      out.append(bytes.substr(pos, length));
      pos += length;
    } else {
      append_octal(out, byte);
      ++pos;
    }
  }
  return out + "\"";
}

lib::AppError not_listed(std::string_view text) {
  return lib::AppError::Other{"not a path the git panel listed: " + lib::utf8_lossy(text)};
}

}  // namespace

std::string path_for_page(std::string_view bytes) {
  // A valid name that itself begins with a quote is quoted too, otherwise it would be read back as
  // the quoted form.
  if (lib::is_valid_utf8(bytes) && !bytes.starts_with('"')) return std::string(bytes);
  return quoted(bytes);
}

lib::Result<std::string> path_from_page(std::string_view text) {
  if (!text.starts_with('"')) return std::string(text);
  // The size check refuses a lone quote, which both starts and ends with one.
  if (text.size() < 2 || !text.ends_with('"')) return not_listed(text);
  const std::string_view inner = text.substr(1, text.size() - 2);
  std::string bytes;
  for (std::size_t pos = 0; pos < inner.size(); ++pos) {
    if (inner[pos] == '"') return not_listed(text);
    if (inner[pos] != '\\') {
      bytes += inner[pos];
      continue;
    }
    if (++pos == inner.size()) return not_listed(text);
    if (const auto letter = kEscapeLetters.find(inner[pos]); letter != std::string_view::npos) {
      bytes += kNamedEscapes[letter];
      continue;
    }
    // A first digit of at most 3 keeps the value within a byte: \377 is 255.
    if (pos + 2 >= inner.size() || inner[pos] < '0' || inner[pos] > '3') return not_listed(text);
    int value = 0;
    for (std::size_t digit = pos; digit < pos + 3; ++digit) {
      if (inner[digit] < '0' || inner[digit] > '7') return not_listed(text);
      value = value * 8 + (inner[digit] - '0');
    }
    // A path cannot contain a NUL byte.
    if (value == 0) return not_listed(text);
    bytes += static_cast<char>(value);
    // Skips two digits; the loop's own step passes the third.
    pos += 2;
  }
  return bytes;
}

}  // namespace git
