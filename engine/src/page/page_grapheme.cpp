// Grapheme storage of a page: a cell's extra code points live in 16-byte
// chunks (four code points each), found through the grapheme map by the
// cell's page offset.
#include <cassert>
#include <cstring>

#include "page/page.h"

namespace tvt {

namespace {

constexpr uint32_t kCodepointMask = 0x1FFFFF;

}  // namespace

std::optional<std::span<const uint32_t>> Page::lookupGrapheme(const Cell& cell) const {
  const GraphemeEntry* entry = grapheme_map.get(memory, offsetOf(cell));
  if (!entry) return std::nullopt;
  return std::span<const uint32_t>(entry->offset.ptr(memory), entry->count);
}

void Page::freeGraphemeChunks(const GraphemeEntry& entry) {
  grapheme_alloc.free(memory, entry.offset.value, graphemeChunks(entry.count));
}

Expected<void, PageError> Page::appendGrapheme(Row& row, Cell& cell, uint32_t cp) {
  cp &= kCodepointMask;
  if (cell.hasGrapheme()) {
    GraphemeEntry* entry = grapheme_map.get(memory, offsetOf(cell));
    assert(entry);
    const uint64_t count = entry->count;
    if (count % 4 != 0) {
      entry->offset.ptr(memory)[count] = cp;
      entry->count = count + 1;
      return {};
    }
    // The current chunks are full: move the sequence one chunk longer.
    const std::optional<uint32_t> chunk = grapheme_alloc.alloc(memory, count / 4 + 1);
    if (!chunk) return fail(PageError::OutOfMemory);
    uint32_t* moved = reinterpret_cast<uint32_t*>(memory + *chunk);
    std::memcpy(moved, entry->offset.ptr(memory), count * 4);
    moved[count] = cp;
    freeGraphemeChunks(*entry);
    *entry = GraphemeEntry{count + 1, Offset<uint32_t>{*chunk}};
    return {};
  }
  return attachGrapheme(row, cell, std::span(&cp, 1));
}

// Up to four code points fill one chunk, which is where the first of them
// would go when appended one at a time; the others would follow in place.
Expected<void, PageError> Page::attachGrapheme(Row& row, Cell& cell, std::span<const uint32_t> cps) {
  assert(cell.contentTag() == ContentTag::Codepoint);
  assert(!cps.empty() && cps.size() <= 4);
  if (grapheme_map.full(memory)) return fail(PageError::OutOfMemory);
  const std::optional<uint32_t> chunk = grapheme_alloc.alloc(memory, 1);
  if (!chunk) return fail(PageError::OutOfMemory);
  uint32_t* stored = reinterpret_cast<uint32_t*>(memory + *chunk);
  for (size_t i = 0; i < cps.size(); ++i) stored[i] = cps[i] & kCodepointMask;
  *grapheme_map.putNew(memory, offsetOf(cell)) = GraphemeEntry{cps.size(), Offset<uint32_t>{*chunk}};
  cell.setContentTag(ContentTag::CodepointGrapheme);
  row.setGrapheme(true);
  return {};
}

void Page::clearGrapheme(Cell& cell) {
  if (const std::optional<GraphemeEntry> entry = grapheme_map.take(memory, offsetOf(cell))) {
    freeGraphemeChunks(*entry);
  }
  cell.setContentTag(ContentTag::Codepoint);
}

bool Page::rowHasGrapheme(const Row& row) const {
  for (const Cell& cell : getCells(row)) {
    if (cell.hasGrapheme()) return true;
  }
  return false;
}

Expected<void, CloneError> Page::setGraphemes(Row& row, Cell& cell, std::span<const uint32_t> cps) {
  assert(!cps.empty());
  const std::optional<uint32_t> chunk = grapheme_alloc.alloc(memory, graphemeChunks(cps.size()));
  if (!chunk) return fail(CloneError::GraphemeAllocOutOfMemory);
  std::memcpy(memory + *chunk, cps.data(), cps.size_bytes());
  const GraphemeEntry fresh{cps.size(), Offset<uint32_t>{*chunk}};
  if (GraphemeEntry* existing = cell.hasGrapheme() ? grapheme_map.get(memory, offsetOf(cell)) : nullptr) {
    freeGraphemeChunks(*existing);
    *existing = fresh;
    return {};
  }
  if (grapheme_map.full(memory)) {
    grapheme_alloc.free(memory, *chunk, graphemeChunks(cps.size()));
    return fail(CloneError::GraphemeMapOutOfMemory);
  }
  *grapheme_map.putNew(memory, offsetOf(cell)) = fresh;
  cell.setContentTag(ContentTag::CodepointGrapheme);
  row.setGrapheme(true);
  return {};
}

}  // namespace tvt
