// The page form of an OSC 8 hyperlink: its id and URI as strings in the
// page's string chunks (or an implicit numeric id).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "page/bitmap_allocator.h"
#include "page/expected.h"
#include "page/offset.h"
#include "page/page_error.h"

namespace tvt {

class Page;

// Bytes in page memory.
using PageString = OffsetSlice<uint8_t>;
static_assert(sizeof(PageString) == 16);

enum class HyperlinkIdKind : uint8_t { Explicit = 0, Implicit = 1 };

struct Hyperlink {
  PageString explicit_id;    // kind Explicit
  uint32_t implicit_id = 0;  // kind Implicit
  HyperlinkIdKind kind = HyperlinkIdKind::Explicit;
  PageString uri;

  static Hyperlink withExplicitId(PageString id, PageString uri) {
    return {id, 0, HyperlinkIdKind::Explicit, uri};
  }
  static Hyperlink withImplicitId(uint32_t id, PageString uri) {
    return {{}, id, HyperlinkIdKind::Implicit, uri};
  }

  // Wyhash of the kind byte, the id bytes (explicit) or the number as 4
  // little-endian bytes (implicit), then the URI bytes.
  uint64_t hash(const uint8_t* base) const;
  // Same kind, id and URI; each link's strings live in its own page.
  bool eql(const uint8_t* base, const Hyperlink& other, const uint8_t* other_base) const;

  // This link with its strings copied from source into destination.
  Expected<Hyperlink, PageError> dupe(const Page& source, Page& destination) const;
  void freeStrings(Page& page) const;
  void freeStrings(uint8_t* base, StringAllocator& strings) const;
};
static_assert(sizeof(Hyperlink) == 40);

// Copies bytes into fresh string chunks of a page; none when they do not fit.
std::optional<PageString> storeString(uint8_t* base, StringAllocator& strings, std::span<const uint8_t> bytes);

}  // namespace tvt
