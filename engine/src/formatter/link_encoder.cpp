/*
 * Decides which link targets may become HTML links and writes the opening and closing a tags. For
 * plain text and VT the writers succeed without output.
 */
#include "formatter/link_encoder.h"

#include <array>
#include <string_view>

#include "formatter/text_encoder.h"

namespace tvt::formatter {

namespace {

constexpr std::array<std::string_view, 5> kAllowedSchemes{"http", "https", "ftp", "file", "mailto"};

uint8_t lower(uint8_t byte) { return byte >= 'A' && byte <= 'Z' ? static_cast<uint8_t>(byte + 32) : byte; }

bool hasScheme(std::span<const uint8_t> uri, std::string_view scheme) {
  // The size test comes first so that the colon index is valid. For "https:" the "http" entry
  // fails here, because byte 4 is 's', and the "https" entry matches.
  if (uri.size() <= scheme.size() || uri[scheme.size()] != ':') return false;
  for (size_t i = 0; i < scheme.size(); ++i) {
    if (lower(uri[i]) != static_cast<uint8_t>(scheme[i])) return false;
  }
  return true;
}

// Controls, space, DEL and non-ASCII bytes are encoded, so a space becomes %20. A '%' passes
// unchanged, so escapes already in the URI are not encoded twice.
bool needsPercent(uint8_t byte) { return byte <= 0x20 || byte >= 0x7F; }

Expected<void, FormatError> writePercent(Sink& sink, uint8_t byte) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  const char form[3] = {'%', kHex[byte >> 4], kHex[byte & 0xF]};
  return sink.write(std::string_view(form, 3));
}

}  // namespace

bool linkTargetAllowed(std::span<const uint8_t> uri) {
  for (const std::string_view scheme : kAllowedSchemes) {
    if (hasScheme(uri, scheme)) return true;
  }
  return false;
}

Expected<void, FormatError> writeLinkOpen(Format format, Sink& sink, std::span<const uint8_t> uri) {
  if (format != Format::Html) return {};
  if (auto w = sink.write("<a href=\""); !w) return w;
  for (const uint8_t byte : uri) {
    auto w = needsPercent(byte) ? writePercent(sink, byte) : writeCodepoint(Format::Html, sink, byte);
    if (!w) return w;
  }
  return sink.write("\">");
}

Expected<void, FormatError> writeLinkClose(Format format, Sink& sink) {
  if (format != Format::Html) return {};
  return sink.write("</a>");
}

}  // namespace tvt::formatter
