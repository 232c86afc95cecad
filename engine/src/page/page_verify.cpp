/*
 * Checks one page's memory by rebuilding its bookkeeping from the cells and comparing the two.
 * Verifier::run first walks the rows and cells, then the grapheme and hyperlink maps and the link
 * strings, counting references and marking chunks in scratch memory as it goes. Those tallies are
 * then held against the reference counts in the style and hyperlink sets and against the
 * allocators' free bitmaps. Each comparison therefore has to come after the walk that fills its
 * tally. The first fault ends the check, and the page is only read.
 */
#include "page/page_verify.h"

#include <cstring>

#include "page/page.h"
#include "sys/allocator.h"

namespace tvt {

namespace {

using Fault = std::optional<PageFaultReport>;

// Rows use the low 41 bits of their word and cells the low 48; a bit set above those counts as
// corruption.
constexpr uint64_t kRowUnusedBits = ~((uint64_t{1} << 41) - 1);
constexpr uint64_t kCellUnusedBits = ~((uint64_t{1} << 48) - 1);

// Zeroed counting memory for one check, released with it.
template <typename T>
class Scratch {
 public:
  // A count of 0 still allocates one element, so a null data_ can only mean that memory ran out.
  // The destructor has to pass the same adjusted count.
  Scratch(const Allocator& allocator, size_t count) : allocator_(allocator), count_(count) {
    data_ = allocator.allocArray<T>(count == 0 ? 1 : count);
    if (data_) std::memset(data_, 0, sizeof(T) * (count == 0 ? 1 : count));
  }
  ~Scratch() { allocator_.freeArray(data_, count_ == 0 ? 1 : count_); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  bool ok() const { return data_ != nullptr; }
  T& operator[](size_t i) { return data_[i]; }

 private:
  // Held by reference, so the allocator must outlive the scratch memory.
  const Allocator& allocator_;
  size_t count_;
  T* data_;
};

// Marks chunks [first, first + n) in a used-chunk bitmap; false when one was
// already marked.
bool markChunks(Scratch<uint64_t>& used, uint64_t first, uint64_t n) {
  // The range is not checked here: callers make sure it ends within the bitmap. Chunk 70 is bit 6
  // of word 1. On a clash the chunks before it stay marked, which does not matter as the check
  // then ends.
  for (uint64_t c = first; c < first + n; ++c) {
    uint64_t& word = used[c / 64];
    const uint64_t bit = uint64_t{1} << (c % 64);
    if (word & bit) return false;
    word |= bit;
  }
  return true;
}

template <typename Allocator_>
Fault compareBitmap(const uint8_t* base, const Allocator_& chunks, Scratch<uint64_t>& used, PageFault leaked,
                    PageFault free_in_use) {
  // Each chunk must be either found in use or free. Neither means it leaked; both means it could
  // be handed out again while something still refers to it. The chunk index goes into the report.
  for (uint64_t c = 0; c < chunks.chunkCount(); ++c) {
    const bool in_use = (used[c / 64] >> (c % 64)) & 1;
    const bool is_free = chunks.isFree(base, c);
    if (!in_use && !is_free) return PageFaultReport{leaked, 0, 0, static_cast<uint32_t>(c)};
    if (in_use && is_free) return PageFaultReport{free_in_use, 0, 0, static_cast<uint32_t>(c)};
  }
  return std::nullopt;
}

// Lets checkSet serve both styles and hyperlinks while reporting faults under each one's own
// names. Callers fill it by position, so the field order matters.
struct SetFaults {
  PageFault ref_count;
  PageFault living;
  PageFault table;
  PageFault lookup;
};

// Reference counts against the counts found in cells, item metadata against
// the bucket table, probe counters, and that every living item is found.
template <typename Set>
Fault checkSet(const Set& set, const uint8_t* base, Scratch<uint32_t>& refs,
               const typename Set::Context& ctx, const SetFaults& faults) {
  uint64_t living = 0;
  // Valid probe distances run from 0 to kMaxProbe inclusive, hence the extra element.
  uint16_t probe_counts[Set::kMaxProbe + 1] = {};
  uint16_t longest = 0;
  // Id 0 is skipped since a bucket holding 0 is an empty one. The loop goes to the full capacity
  // so that slots not handed out yet are checked as well.
  for (uint64_t id = 1; id < set.itemsCapacity(); ++id) {
    const auto& item = set.item(base, id);
    const uint32_t id32 = static_cast<uint32_t>(id);
    if (item.meta.refs != refs[id]) return PageFaultReport{faults.ref_count, 0, 0, id32};
    if (item.meta.refs != 0) ++living;
    // Ids from nextId() on have not been handed out, so they may have neither references nor a
    // bucket.
    if (id >= set.nextId() && (item.meta.refs != 0 || item.meta.bucket != Set::kNoBucket)) {
      return PageFaultReport{faults.table, 0, 0, id32};
    }
    // An item may be without a bucket only when it is dead. A dead item that still has its bucket
    // goes through the table checks below like a living one.
    if (item.meta.bucket == Set::kNoBucket) {
      if (item.meta.refs != 0) return PageFaultReport{faults.table, 0, 0, id32};
      continue;
    }
    const uint16_t bucket = item.meta.bucket;
    const uint16_t home = set.homeBucket(Set::SetTraits::hash(item.value, ctx));
    // The distance from the home bucket wraps around the table: with 16 buckets, home 14 and
    // bucket 1, it is (1 - 14 + 16) % 16 = 3.
    const uint64_t distance = (bucket - home + set.bucketCount()) % set.bucketCount();
    // The bucket's range is tested before bucketId reads it, and the probe limit before the probe
    // indexes probe_counts.
    if (bucket >= set.bucketCount() || set.bucketId(base, bucket) != id || item.meta.probe != distance ||
        item.meta.probe > Set::kMaxProbe) {
      return PageFaultReport{faults.table, 0, 0, id32};
    }
    ++probe_counts[item.meta.probe];
    if (item.meta.probe > longest) longest = item.meta.probe;
  }
  if (living != set.living()) return PageFaultReport{faults.living, 0, 0, 0};
  if (longest != set.longestProbe()) return PageFaultReport{faults.table, 0, 0, 0};
  // The set's own per-distance counters must agree with the recount; the report carries the
  // distance that differs.
  for (uint16_t p = 0; p <= Set::kMaxProbe; ++p) {
    if (probe_counts[p] != set.probeCount(p)) return PageFaultReport{faults.table, 0, 0, p};
  }
  // The opposite direction: every filled bucket must be the one its item names. This finds an id
  // left behind in a second bucket, which the loop over the items cannot see.
  for (uint64_t b = 0; b < set.bucketCount(); ++b) {
    const uint16_t id = set.bucketId(base, b);
    if (id == 0) continue;
    if (id >= set.nextId() || set.item(base, id).meta.bucket != b) {
      return PageFaultReport{faults.table, 0, 0, static_cast<uint32_t>(b)};
    }
    // Robin-hood order: lookups stop early relying on it.
    const uint16_t probe = set.item(base, id).meta.probe;
    // An item's probe may exceed that of the bucket before it by at most one, and an item away
    // from home may not follow an empty bucket. After a probe of 1, a 2 is accepted and a 3 is a
    // fault. Bucket 0 is compared with the last one.
    const uint16_t before = set.bucketId(base, (b + set.bucketCount() - 1) % set.bucketCount());
    if (probe > 0 && (before == 0 || set.item(base, before).meta.probe + 1 < probe)) {
      return PageFaultReport{faults.table, 0, 0, static_cast<uint32_t>(b)};
    }
  }
  // Looking up each living item by value also exposes duplicates: of two equal living items the
  // lookup returns one id, so the other fails.
  for (uint64_t id = 1; id < set.nextId(); ++id) {
    const auto& item = set.item(base, id);
    if (item.meta.refs == 0) continue;
    const std::optional<uint16_t> found = set.Set::Base::lookup(base, item.value, ctx);
    if (!found || *found != id) return PageFaultReport{faults.lookup, 0, 0, static_cast<uint32_t>(id)};
  }
  return std::nullopt;
}

class Verifier {
 public:
  // Reference counts get one element per item id, bitmaps one bit per chunk or row slot. The row
  // bitmap has a word to spare because rows need not be a multiple of 64: 100 rows give 100 / 64 +
  // 1 = 2 words.
  Verifier(const Page& page, const Allocator& allocator)
      : page_(page),
        base_(page.memory),
        style_refs_(allocator, page.styles.itemsCapacity()),
        link_refs_(allocator, page.hyperlink_set.itemsCapacity()),
        grapheme_used_(allocator, page.grapheme_alloc.chunkCount() / 64),
        string_used_(allocator, page.string_alloc.chunkCount() / 64),
        row_slots_(allocator, page.capacity.rows / 64 + 1) {}

  Fault run() {
    // This result says that the check could not run, not that the page is damaged.
    if (!style_refs_.ok() || !link_refs_.ok() || !grapheme_used_.ok() || !string_used_.ok() || !row_slots_.ok()) {
      return PageFaultReport{PageFault::ScratchOutOfMemory};
    }
    if (Fault f = checkRows()) return f;
    if (Fault f = checkGraphemeMap()) return f;
    if (Fault f = compareBitmap(base_, page_.grapheme_alloc, grapheme_used_, PageFault::GraphemeChunkLeaked,
                                PageFault::GraphemeChunkFree)) {
      return f;
    }
    if (Fault f = checkHyperlinkMap()) return f;
    if (Fault f = checkSet(page_.styles, base_, style_refs_, {},
                           {PageFault::StyleRefCount, PageFault::StyleLiving, PageFault::StyleTable,
                            PageFault::StyleLookup})) {
      return f;
    }
    // Runs before the hyperlink set is checked, because hashing and looking up links gets at the
    // string memory through ctx. It also fills string_used_ for the last comparison.
    if (Fault f = checkHyperlinkStrings()) return f;
    // The context wants a mutable allocator pointer although the page is const here, hence the
    // cast.
    const HyperlinkContext ctx{const_cast<StringAllocator*>(&page_.string_alloc), base_};
    if (Fault f = checkSet(page_.hyperlink_set, base_, link_refs_, ctx,
                           {PageFault::HyperlinkRefCount, PageFault::HyperlinkLiving, PageFault::HyperlinkTable,
                            PageFault::HyperlinkLookup})) {
      return f;
    }
    return compareBitmap(base_, page_.string_alloc, string_used_, PageFault::StringChunkLeaked,
                         PageFault::StringChunkFree);
  }

 private:
  // Rows move by exchanging row words, so each row word must name one row's
  // slot of cells, and no slot may be named twice.
  bool ownsCellSlot(const Row& row, const PageLayout& layout) {
    // A cell takes 8 bytes, so 80 columns make a stride of 640, and an offset 1280 bytes past
    // cells_start is slot 2. The stride follows the capacity, not the columns in use.
    const uint64_t stride = uint64_t{page_.capacity.cols} * 8;
    const uint64_t offset = row.cells().value;
    if (offset < layout.cells_start || stride == 0 || (offset - layout.cells_start) % stride != 0) return false;
    const uint64_t slot = (offset - layout.cells_start) / stride;
    // Slots share the chunk marking. As checkRows visits every row of the capacity, passing for
    // all of them means each slot belongs to exactly one row.
    return slot < page_.capacity.rows && markChunks(row_slots_, slot, 1);
  }

  Fault checkRows() {
    const PageLayout layout = Page::layout(page_.capacity);
    // Covers the whole capacity and not just the used rows, since unused rows also need a valid
    // slot and blank cells.
    for (uint32_t y = 0; y < page_.capacity.rows; ++y) {
      const Row& row = page_.getRow(static_cast<uint16_t>(y));
      // Must come before the cells are read: the pointer taken below is derived from this word.
      if (!ownsCellSlot(row, layout) || (row.word & kRowUnusedBits) != 0) {
        return PageFaultReport{PageFault::RowWordInvalid, y};
      }
      const Cell* first = row.cells().ptr(base_);
      for (uint32_t x = 0; x < page_.capacity.cols; ++x) {
        if (Fault f = checkCell(row, first[x], y, x)) return f;
      }
    }
    return std::nullopt;
  }

  // Row flags are checked one way only: a cell with a feature needs its row's flag, but a flag
  // with no such cell left is accepted.
  Fault checkCell(const Row& row, const Cell& cell, uint32_t y, uint32_t x) {
    if ((cell.word & kCellUnusedBits) != 0) return PageFaultReport{PageFault::CellWordInvalid, y, x};
    // Cells outside the used rows or columns must be entirely zero, so that a page widened in
    // place shows blank columns.
    if ((y >= page_.size.rows || x >= page_.size.cols) && cell.word != 0) {
      return PageFaultReport{PageFault::UnusedCellNotBlank, y, x};
    }
    // The maps are keyed by the cell's offset in the page memory.
    const uint32_t key = page_.offsetOf(cell);
    if (cell.hasGrapheme()) {
      if (!row.grapheme()) return PageFaultReport{PageFault::GraphemeFlagMissing, y, x};
      if (!page_.grapheme_map.get(base_, key)) return PageFaultReport{PageFault::GraphemeEntryMissing, y, x};
    }
    if (cell.hyperlink()) {
      if (!row.hyperlink()) return PageFaultReport{PageFault::HyperlinkFlagMissing, y, x};
      if (!page_.hyperlink_map.get(base_, key)) return PageFaultReport{PageFault::HyperlinkEntryMissing, y, x};
    }
    if (const uint16_t style = cell.styleId(); style != 0) {
      if (!row.styled()) return PageFaultReport{PageFault::StyledFlagMissing, y, x};
      // An id that was never handed out is reported here and not counted. The counts of valid ids
      // are compared in checkSet once all the cells have been seen.
      if (style >= page_.styles.nextId()) return PageFaultReport{PageFault::StyleIdInvalid, y, x, style};
      ++style_refs_[style];
    }
    if (cell.isKittyPlaceholder() && !row.kittyVirtualPlaceholder()) {
      return PageFaultReport{PageFault::KittyPlaceholderFlagMissing, y, x};
    }
    return std::nullopt;
  }

  // The cell a map key names, when it is the start of a cell of the page.
  const Cell* cellAt(uint32_t key, uint32_t& y, uint32_t& x) const {
    // With 80 columns, a key 1288 bytes past start gives y = 2 and x = 1. Here y is the storage
    // slot, which differs from the row's index once rows have been moved by exchanging their
    // words. For a key rejected by the first test, y and x keep the caller's values.
    const uint64_t start = page_.cells.value;
    const uint64_t row_bytes = uint64_t{page_.capacity.cols} * 8;
    if (key < start || (key - start) % 8 != 0 || row_bytes == 0) return nullptr;
    y = static_cast<uint32_t>((key - start) / row_bytes);
    x = static_cast<uint32_t>((key - start) % row_bytes / 8);
    if (y >= page_.capacity.rows) return nullptr;
    return reinterpret_cast<const Cell*>(base_ + key);
  }

  Fault checkGraphemeMap() {
    Fault fault;
    uint32_t entries = 0;
    // Map to cells, the counterpart of checkCell: together they require that a cell has an entry
    // exactly when its flag is set.
    page_.grapheme_map.forEach(base_, [&](uint32_t key, const GraphemeEntry& entry) {
      ++entries;
      if (fault) return;
      uint32_t y = 0;
      uint32_t x = 0;
      const Cell* cell = cellAt(key, y, x);
      if (!cell || !cell->hasGrapheme()) {
        fault = PageFaultReport{PageFault::GraphemeEntryStray, y, x};
        return;
      }
      const GraphemeAllocator& chunks = page_.grapheme_alloc;
      const uint64_t n = graphemeChunks(entry.count);
      // An entry must have at least one codepoint, begin on a chunk and end inside the allocator.
      // The last condition keeps markChunks within its bitmap.
      if (entry.count == 0 || !chunks.ownsChunkStart(entry.offset.value) ||
          chunks.chunkIndex(entry.offset.value) + n > chunks.chunkCount()) {
        fault = PageFaultReport{PageFault::GraphemeEntryInvalid, y, x};
        return;
      }
      if (!markChunks(grapheme_used_, chunks.chunkIndex(entry.offset.value), n)) {
        fault = PageFaultReport{PageFault::GraphemeChunkOverlap, y, x};
      }
    });
    if (fault) return fault;
    // Compares the number of entries actually visited with the count the map keeps.
    if (entries != page_.grapheme_map.count(base_)) return PageFaultReport{PageFault::GraphemeMapCount};
    return std::nullopt;
  }

  Fault checkHyperlinkMap() {
    Fault fault;
    uint32_t entries = 0;
    // Each entry is one cell's reference to a link, so counting entries by id gives the reference
    // counts that checkSet expects. The id is validated before it is used as an index.
    page_.hyperlink_map.forEach(base_, [&](uint32_t key, const uint16_t& id) {
      ++entries;
      if (fault) return;
      uint32_t y = 0;
      uint32_t x = 0;
      const Cell* cell = cellAt(key, y, x);
      if (!cell || !cell->hyperlink()) {
        fault = PageFaultReport{PageFault::HyperlinkEntryStray, y, x};
      } else if (id == 0 || id >= page_.hyperlink_set.nextId()) {
        fault = PageFaultReport{PageFault::HyperlinkIdInvalid, y, x, id};
      } else {
        ++link_refs_[id];
      }
    });
    if (fault) return fault;
    if (entries != page_.hyperlink_map.count(base_)) return PageFaultReport{PageFault::HyperlinkMapCount};
    return std::nullopt;
  }

  // Every hyperlink in the table, living or dead, owns its strings.
  Fault checkHyperlinkStrings() {
    const HyperlinkSet& set = page_.hyperlink_set;
    const StringAllocator& chunks = page_.string_alloc;
    // Goes by bucket and not by reference count, because a dead link still in the table keeps its
    // chunks; skipping it would make them look leaked.
    for (uint64_t id = 1; id < set.itemsCapacity(); ++id) {
      const auto& item = set.item(base_, id);
      if (item.meta.bucket == HyperlinkSet::kNoBucket) continue;
      const Hyperlink& link = item.value;
      // The explicit id is looked at only for links of that kind; for others the field is not
      // taken as a string.
      const PageString* strings[2] = {&link.uri, link.kind == HyperlinkIdKind::Explicit ? &link.explicit_id : nullptr};
      for (const PageString* s : strings) {
        // An empty string owns no chunk, so its offset is not examined.
        if (!s || s->len == 0) continue;
        const uint64_t n = StringAllocator::chunksFor(s->len);
        // A bad start, a range past the end and a real overlap all give the same fault, with the
        // link's id in the report.
        if (!chunks.ownsChunkStart(s->offset.value) || chunks.chunkIndex(s->offset.value) + n > chunks.chunkCount() ||
            !markChunks(string_used_, chunks.chunkIndex(s->offset.value), n)) {
          return PageFaultReport{PageFault::StringChunkOverlap, 0, 0, static_cast<uint32_t>(id)};
        }
      }
    }
    return std::nullopt;
  }

  const Page& page_;
  const uint8_t* base_;
  // Filled by checkCell, one count per styled cell.
  Scratch<uint32_t> style_refs_;
  // Filled by checkHyperlinkMap, one count per map entry.
  Scratch<uint32_t> link_refs_;
  Scratch<uint64_t> grapheme_used_;
  Scratch<uint64_t> string_used_;
  // One bit per slot of cells, set when a row claims it.
  Scratch<uint64_t> row_slots_;
};

}  // namespace

std::optional<PageFaultReport> verifyPage(const Page& page, const Allocator& allocator) {
  return Verifier(page, allocator).run();
}

// The temporary allocator lives until the end of the full expression, which covers the whole run
// of the verifier that refers to it.
std::optional<PageFaultReport> verifyPage(const Page& page) { return verifyPage(page, Allocator()); }

std::string_view faultName(PageFault fault) {
  switch (fault) {
    case PageFault::RowWordInvalid: return "RowWordInvalid";
    case PageFault::CellWordInvalid: return "CellWordInvalid";
    case PageFault::UnusedCellNotBlank: return "UnusedCellNotBlank";
    case PageFault::GraphemeFlagMissing: return "GraphemeFlagMissing";
    case PageFault::GraphemeEntryMissing: return "GraphemeEntryMissing";
    case PageFault::GraphemeEntryStray: return "GraphemeEntryStray";
    case PageFault::GraphemeEntryInvalid: return "GraphemeEntryInvalid";
    case PageFault::GraphemeChunkOverlap: return "GraphemeChunkOverlap";
    case PageFault::GraphemeChunkLeaked: return "GraphemeChunkLeaked";
    case PageFault::GraphemeChunkFree: return "GraphemeChunkFree";
    case PageFault::GraphemeMapCount: return "GraphemeMapCount";
    case PageFault::HyperlinkFlagMissing: return "HyperlinkFlagMissing";
    case PageFault::HyperlinkEntryMissing: return "HyperlinkEntryMissing";
    case PageFault::HyperlinkEntryStray: return "HyperlinkEntryStray";
    case PageFault::HyperlinkIdInvalid: return "HyperlinkIdInvalid";
    case PageFault::HyperlinkMapCount: return "HyperlinkMapCount";
    case PageFault::StyledFlagMissing: return "StyledFlagMissing";
    case PageFault::StyleIdInvalid: return "StyleIdInvalid";
    case PageFault::KittyPlaceholderFlagMissing: return "KittyPlaceholderFlagMissing";
    case PageFault::StyleRefCount: return "StyleRefCount";
    case PageFault::StyleLiving: return "StyleLiving";
    case PageFault::StyleTable: return "StyleTable";
    case PageFault::StyleLookup: return "StyleLookup";
    case PageFault::HyperlinkRefCount: return "HyperlinkRefCount";
    case PageFault::HyperlinkLiving: return "HyperlinkLiving";
    case PageFault::HyperlinkTable: return "HyperlinkTable";
    case PageFault::HyperlinkLookup: return "HyperlinkLookup";
    case PageFault::StringChunkOverlap: return "StringChunkOverlap";
    case PageFault::StringChunkLeaked: return "StringChunkLeaked";
    case PageFault::StringChunkFree: return "StringChunkFree";
    case PageFault::ScratchOutOfMemory: return "ScratchOutOfMemory";
  }
  // Only a value that is not an enumerator gets here.
  return "";
}

}  // namespace tvt
