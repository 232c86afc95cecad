/*
 * Encodes cell text for the sink, as UTF-8 or, in HTML, as pure ASCII with escapes. There are two
 * paths: writePlainAsciiRun copies a stretch of simple cells in bulk and reports how far it got,
 * and writeCell handles one cell of any kind with its whole grapheme cluster. Both leave it to the
 * caller to move through the row.
 */
#include "formatter/text_encoder.h"

#include <algorithm>
#include <string_view>

#include "unicode/utf8_encode.h"

namespace tvt::formatter {

namespace {

// Written in place of surrogates and values above 0x10FFFF, which have no valid UTF-8 form.
constexpr uint32_t kReplacement = 0xFFFD;

Expected<void, FormatError> writeUtf8(Sink& sink, uint32_t cp) {
  if (cp < 0x80) return sink.writeByte(static_cast<uint8_t>(cp));
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacement;
  char bytes[unicode::kMaxUtf8Bytes];
  return sink.write(std::string_view(bytes, unicode::encodeUtf8(cp, bytes)));
}

// An empty result means that the character needs no escape.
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

// Numeric references make the page independent of the charset it is served with: U+00E9 becomes
// "&#233;".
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

// Returns how many cells from the front were written, one byte for each, so the caller goes on at
// that index. The result is 0 when the first cell does not qualify or there are no cells. Nothing
// is escaped here.
Expected<size_t, FormatError> writePlainAsciiRun(Sink& sink, std::span<const Cell> cells, bool space_is_text) {
  // Used when the sink has no free space. The counting sink never has any; a full growing sink
  // enlarges itself on that write, and the next round can go in place.
  uint8_t spare[256];
  size_t done = 0;
  while (done < cells.size()) {
    // Straight into the sink's free space when it has any.
    const std::span<uint8_t> room = sink.room();
    const bool in_place = !room.empty();
    uint8_t* target = in_place ? room.data() : spare;
    const size_t limit = std::min(in_place ? room.size() : sizeof spare, cells.size() - done);
    const Cell* cell = cells.data() + done;
    size_t n = 0;
    // Four cells per step while all four pass, then one at a time.
    while (n + 4 <= limit && (plainAsciiBit(cell[n], space_is_text) & plainAsciiBit(cell[n + 1], space_is_text) &
                              plainAsciiBit(cell[n + 2], space_is_text) & plainAsciiBit(cell[n + 3], space_is_text))) {
      for (size_t k = 0; k < 4; ++k) target[n + k] = static_cast<uint8_t>(cell[n + k].codepoint());
      n += 4;
    }
    while (n < limit && isPlainAscii(cell[n], space_is_text)) {
      target[n] = static_cast<uint8_t>(cell[n].codepoint());
      ++n;
    }
    // The limit is at least 1 here, so no progress means that the next cell is not plain ASCII.
    if (n == 0) break;
    if (in_place) {
      // The bytes are already in the buffer and only have to be counted.
      sink.commit(n);
    } else if (auto w = sink.write(std::string_view(reinterpret_cast<const char*>(spare), n)); !w) {
      return fail(w.error());
    }
    done += n;
  }
  return done;
}

// A cell without text becomes a space, which keeps the cells after it in their columns.
Expected<void, FormatError> writeCell(Format format, Sink& sink, const Page& page, const Cell& cell) {
  const ContentTag tag = cell.contentTag();
  const bool has_codepoint = tag == ContentTag::Codepoint || tag == ContentTag::CodepointGrapheme;
  if (!has_codepoint || cell.codepoint() == 0) return sink.write(" ");
  if (auto w = writeCodepoint(format, sink, cell.codepoint()); !w) return w;
  // The further codepoints of the cluster follow the base in stored order; if the lookup finds
  // none, the base stands alone.
  if (!cell.hasGrapheme()) return {};
  const auto cluster = page.lookupGrapheme(cell);
  if (!cluster) return {};
  for (const uint32_t cp : *cluster) {
    if (auto w = writeCodepoint(format, sink, cp); !w) return w;
  }
  return {};
}

}  // namespace tvt::formatter
