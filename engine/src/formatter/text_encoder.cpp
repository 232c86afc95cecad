#include "formatter/text_encoder.h"

#include <string_view>

namespace tvt::formatter {

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

Expected<void, FormatError> writeUtf8(Sink& sink, uint32_t cp) {
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacement;
  char bytes[4];
  size_t n = 0;
  if (cp < 0x80) {
    bytes[n++] = static_cast<char>(cp);
  } else if (cp < 0x800) {
    bytes[n++] = static_cast<char>(0xC0 | cp >> 6);
    bytes[n++] = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    bytes[n++] = static_cast<char>(0xE0 | cp >> 12);
    bytes[n++] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    bytes[n++] = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    bytes[n++] = static_cast<char>(0xF0 | cp >> 18);
    bytes[n++] = static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    bytes[n++] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    bytes[n++] = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return sink.write(std::string_view(bytes, n));
}

std::string_view htmlEntity(uint32_t cp) {
  switch (cp) {
    case '"': return "&quot;";
    case '&': return "&amp;";
    case '\'': return "&#39;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: return {};
  }
}

Expected<void, FormatError> writeHtml(Sink& sink, uint32_t cp) {
  if (cp > 0x7F) {
    if (auto w = sink.write("&#"); !w) return w;
    if (auto w = sink.writeDecimal(cp); !w) return w;
    return sink.write(";");
  }
  const std::string_view entity = htmlEntity(cp);
  if (!entity.empty()) return sink.write(entity);
  return sink.writeByte(static_cast<uint8_t>(cp));
}

}  // namespace

Expected<void, FormatError> writeCodepoint(Format format, Sink& sink, uint32_t cp) {
  return format == Format::Html ? writeHtml(sink, cp) : writeUtf8(sink, cp);
}

Expected<void, FormatError> writeCell(Format format, Sink& sink, const Page& page, const Cell& cell) {
  const ContentTag tag = cell.contentTag();
  const bool has_codepoint = tag == ContentTag::Codepoint || tag == ContentTag::CodepointGrapheme;
  if (!has_codepoint || cell.codepoint() == 0) return sink.write(" ");
  if (auto w = writeCodepoint(format, sink, cell.codepoint()); !w) return w;
  if (!cell.hasGrapheme()) return {};
  const auto cluster = page.lookupGrapheme(cell);
  if (!cluster) return {};
  for (const uint32_t cp : *cluster) {
    if (auto w = writeCodepoint(format, sink, cp); !w) return w;
  }
  return {};
}

}  // namespace tvt::formatter
