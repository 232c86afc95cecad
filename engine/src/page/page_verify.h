// Integrity check of a page: recounts every style and hyperlink reference
// from the cells, matches map entries to cell bits, checks row flags against
// cells and allocator bitmaps against the chunks in use. Tests and fuzzers
// run it after every batch of page operations.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tvt {

class Allocator;
class Page;

enum class PageFault : uint8_t {
  RowWordInvalid,           // cells offset not a row slot of its own, or bits above 40 set
  CellWordInvalid,          // bits above 47 set
  UnusedCellNotBlank,       // a cell of an unused row or beyond the used columns
  GraphemeFlagMissing,      // a grapheme cell in a row without the flag
  GraphemeEntryMissing,     // a grapheme cell without a map entry
  GraphemeEntryStray,       // a map entry whose cell has no grapheme tag
  GraphemeEntryInvalid,     // empty, or its chunks are not chunks of the allocator
  GraphemeChunkOverlap,     // two entries share a chunk
  GraphemeChunkLeaked,      // a chunk taken in the bitmap that no entry uses
  GraphemeChunkFree,        // a chunk in use that the bitmap calls free
  GraphemeMapCount,         // the map header's entry count is wrong
  HyperlinkFlagMissing,
  HyperlinkEntryMissing,
  HyperlinkEntryStray,
  HyperlinkIdInvalid,       // a map entry with id 0 or an id never handed out
  HyperlinkMapCount,
  StyledFlagMissing,
  StyleIdInvalid,           // a cell with a style id never handed out
  KittyPlaceholderFlagMissing,
  StyleRefCount,            // a style's count differs from the cells that use it
  StyleLiving,
  StyleTable,               // bucket table, probe lengths or counters disagree
  StyleLookup,              // a living style that lookup does not find
  HyperlinkRefCount,
  HyperlinkLiving,
  HyperlinkTable,
  HyperlinkLookup,
  StringChunkOverlap,
  StringChunkLeaked,
  StringChunkFree,
  ScratchOutOfMemory,       // the checker could not get its counting memory
};

struct PageFaultReport {
  PageFault fault;
  uint32_t row = 0;  // of the cell, when the fault is about one
  uint32_t col = 0;
  uint32_t id = 0;   // style or hyperlink id, bucket or chunk index
};

// The first fault found, or none. Scratch counters come from allocator.
std::optional<PageFaultReport> verifyPage(const Page& page, const Allocator& allocator);
std::optional<PageFaultReport> verifyPage(const Page& page);

std::string_view faultName(PageFault fault);

}  // namespace tvt
