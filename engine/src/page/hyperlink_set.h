// The page's set of hyperlinks shared by id between cells. Every operation
// takes a context naming the page whose strings hold the link being added or
// looked up, and the set's own string allocator for freeing strings.
#pragma once

#include "page/hyperlink.h"
#include "page/ref_counted_set.h"

namespace tvt {

struct HyperlinkContext {
  StringAllocator* strings;   // the set's own page
  const uint8_t* value_base;  // page holding the strings of the link passed in
};

struct HyperlinkSetTraits {
  using Value = Hyperlink;
  using Context = HyperlinkContext;
  static constexpr size_t kItemSize = 48;

  static uint64_t hash(const Hyperlink& link, const Context& ctx) { return link.hash(ctx.value_base); }
  static bool eql(const uint8_t* base, const Hyperlink& stored, const Hyperlink& probe, const Context& ctx) {
    return stored.eql(base, probe, ctx.value_base);
  }
  static void release(uint8_t* base, const Hyperlink& link, const Context& ctx) {
    link.freeStrings(base, *ctx.strings);
  }
};

class HyperlinkSet : public RefCountedSet<HyperlinkSetTraits> {
 public:
  using Base = RefCountedSet<HyperlinkSetTraits>;
  static constexpr SetLayout layout(uint64_t hyperlink_bytes) {
    return SetLayout::of(hyperlink_bytes / HyperlinkSetTraits::kItemSize, 8, HyperlinkSetTraits::kItemSize);
  }

  HyperlinkSet() = default;
  HyperlinkSet(const Base& set) : Base(set) {}
  static HyperlinkSet init(uint8_t* base, uint32_t offset, const SetLayout& layout) {
    return Base::init(base, offset, layout);
  }

  Expected<std::optional<uint16_t>, SetError> addWithIdContext(uint8_t* base, const Hyperlink& link,
                                                              uint16_t id, const HyperlinkContext& ctx) {
    return Base::addWithId(base, link, id, ctx);
  }
};

// The page layout depends on this stride.
static_assert(sizeof(HyperlinkSet::Item) == 48);
static_assert(alignof(HyperlinkSet::Item) <= 8);

}  // namespace tvt
