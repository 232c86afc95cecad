// The page's set of interned styles.
#pragma once

#include "page/ref_counted_set.h"
#include "page/style.h"

namespace tvt {

// Tells the generic set how to hash, compare and release styles. A style holds its data by value,
// so the context is empty, comparison ignores the page memory and release has nothing to free.
struct StyleSetTraits {
  using Value = Style;
  struct Context {};
  // Feeds the layout computation, so it must equal sizeof(Item); the assertion below the class
  // holds the two together.
  static constexpr size_t kItemSize = 36;

  static uint64_t hash(const Style& style, const Context&) { return style.hash(); }
  static bool eql(const uint8_t*, const Style& stored, const Style& probe, const Context&) {
    return stored == probe;
  }
  static void release(uint8_t*, const Style&, const Context&) {}
};

class StyleSet : public RefCountedSet<StyleSetTraits> {
 public:
  using Base = RefCountedSet<StyleSetTraits>;
  static constexpr SetLayout layout(uint64_t styles) { return SetLayout::of(styles, 4, StyleSetTraits::kItemSize); }

  StyleSet() = default;
  // Lets init return the base set that Base::init builds as a StyleSet.
  StyleSet(const Base& set) : Base(set) {}
  static StyleSet init(uint8_t* base, uint32_t offset, const SetLayout& layout) {
    return Base::init(base, offset, layout);
  }

  Expected<uint16_t, SetError> add(uint8_t* base, const Style& style) { return Base::add(base, style, {}); }
  // An empty optional means the style was stored under the requested id; otherwise the value is
  // the id to use, as copyStyle relies on.
  Expected<std::optional<uint16_t>, SetError> addWithId(uint8_t* base, const Style& style, uint16_t id) {
    return Base::addWithId(base, style, id, {});
  }
  std::optional<uint16_t> lookup(const uint8_t* base, const Style& style) const {
    return Base::lookup(base, style, {});
  }
};

// The page layout depends on this stride.
static_assert(sizeof(StyleSet::Item) == 36);
static_assert(alignof(StyleSet::Item) <= 4);

}  // namespace tvt
