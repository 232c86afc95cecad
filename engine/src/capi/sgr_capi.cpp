// C entry points of the standalone SGR parser and its attribute accessors.
#include <cstddef>
#include <cstring>

#include "capi/object_life.h"
#include "sgr/parser.h"
#include "sys/allocator.h"
#include "sys/log.h"
#include "tvt/sgr.h"

// The assertions down to the underline one pin the binary layout that callers of the C interface
// depend on. A change to a field's type or order in the header stops the build.
static_assert(sizeof(void*) == 8, "TvtSgrUnknown holds pointers as 64-bit words");
static_assert(sizeof(TvtColorRgb) == 3);
static_assert(offsetof(TvtSgrAttribute, tag) == 0 && sizeof(TvtSgrAttributeTag) == 4);
static_assert(offsetof(TvtSgrAttribute, value) == 8);
static_assert(sizeof(TvtSgrAttributeValue) == 64 && alignof(TvtSgrAttributeValue) == 8);
// The tag takes 4 bytes, 4 bytes of padding bring the value to offset 8, and its 64 bytes end the
// record at 72.
static_assert(sizeof(TvtSgrAttribute) == 72 && alignof(TvtSgrAttribute) == 8);
static_assert(offsetof(TvtSgrUnknown, full_ptr) == 0 && offsetof(TvtSgrUnknown, full_len) == 8);
static_assert(offsetof(TvtSgrUnknown, partial_ptr) == 16 &&
              offsetof(TvtSgrUnknown, partial_len) == 24);
static_assert(sizeof(TvtSgrAttributeValue::underline) == 4);

// The parser reads the handle's own copy of the parameters.
struct TvtSgrParser {
  tvt::Allocator allocator;
  // Owned by the handle and released with len as its element count, so the two must change
  // together. Null goes with a length of 0.
  uint16_t* params = nullptr;
  size_t len = 0;
  tvt::sgr::Parser parser;
};

namespace {

// Bit i is set when separators[i] is a colon; any other character leaves it clear. The separators
// ":;:" set bits 0 and 2, which gives 5. The shift works on 32 bits, so the caller has to limit
// len first.
uint32_t separatorMask(const char* separators, size_t len) {
  uint32_t mask = 0;
  for (size_t i = 0; i < len; ++i) {
    if (separators[i] == ':') mask |= uint32_t{1} << i;
  }
  return mask;
}

void writeValue(TvtSgrAttributeValue& value, const tvt::sgr::Attribute& attribute) {
  using T = tvt::sgr::AttributeTag;
  // Clears all 64 bytes, so a small member such as the palette index leaves no stale bytes behind
  // it, and a tag without a payload yields a value of zeros.
  std::memset(&value, 0, sizeof(value));
  switch (attribute.tag) {
    case T::Unknown:
      // Only pointers and lengths are handed out; the parameters are not copied. The caller should
      // use them before the next tvt_sgr_set_params or tvt_sgr_free, which release the handle's
      // parameter array.
      value.unknown = {attribute.unknown.full.data(), attribute.unknown.full.size(),
                       attribute.unknown.partial.data(), attribute.unknown.partial.size()};
      break;
    case T::Underline: value.underline = static_cast<int32_t>(attribute.underline); break;
    case T::UnderlineColor:
    case T::DirectColorFg:
    case T::DirectColorBg: value.rgb = {attribute.rgb.r, attribute.rgb.g, attribute.rgb.b}; break;
    case T::UnderlineColor256:
    case T::Bg8:
    case T::Fg8:
    case T::BrightBg8:
    case T::BrightFg8:
    case T::Bg256:
    case T::Fg256: value.palette = attribute.palette; break;
    default: break;
  }
}

}  // namespace

extern "C" TVT_API TvtResult tvt_sgr_new(const TvtAllocator* allocator, TvtSgrParser** out) {
  return tvt::capi::createObject(allocator, out);
}

extern "C" TVT_API void tvt_sgr_free(TvtSgrParser* parser) {
  if (!parser) return;
  // The array has to go first, because its allocator and its length are both stored in the object
  // that is destroyed next.
  parser->allocator.freeArray(parser->params, parser->len);
  tvt::capi::destroyObject(parser);
}

extern "C" TVT_API void tvt_sgr_reset(TvtSgrParser* parser) {
  if (parser) parser->parser.reset();
}

extern "C" TVT_API TvtResult tvt_sgr_set_params(TvtSgrParser* parser, const uint16_t* params,
                                                const char* separators, size_t len) {
  // Null params are accepted together with a length of 0, which empties the list.
  if (!parser || (!params && len != 0)) return TVT_INVALID_VALUE;
  uint16_t* copy = nullptr;
  if (len != 0) {
    // Keeps the byte count from wrapping: a len of 2^63 times 2 bytes would come out as 0.
    if (len > SIZE_MAX / sizeof(uint16_t)) return TVT_OUT_OF_MEMORY;
    // The new copy is made before the old one is released, so when memory runs out the parser
    // keeps its previous parameters intact.
    copy = parser->allocator.allocArray<uint16_t>(len);
    if (!copy) return TVT_OUT_OF_MEMORY;
    std::memcpy(copy, params, len * sizeof(uint16_t));
  }
  parser->allocator.freeArray(parser->params, parser->len);
  parser->params = copy;
  parser->len = len;
  const std::span<const uint16_t> installed(copy, len);
  // Installed with an empty mask before the separators are looked at, because the old array is
  // already freed. Even when the length check below fails, the parser then refers to the new copy
  // and not to released memory.
  parser->parser.install(installed, 0);
  // This check must precede separatorMask, whose shift depends on a bounded length. On failure the
  // new parameters stay installed without any colon marks, and the reset at the end is not
  // reached.
  if (separators && len > tvt::sgr::Parser::kMaxSeparators) {
    tvt::log::warn("sgr", "tvt_sgr_set_params: separators length ", len,
                   " exceeds max supported length ", "24");
    return TVT_INVALID_VALUE;
  }
  if (separators) parser->parser.install(installed, separatorMask(separators, len));
  parser->parser.reset();
  return TVT_SUCCESS;
}

extern "C" TVT_API bool tvt_sgr_next(TvtSgrParser* parser, TvtSgrAttribute* out) {
  if (!parser) return false;
  const std::optional<tvt::sgr::Attribute> attribute = parser->parser.next();
  if (!attribute) return false;
  // The tag's number is passed through as it is, so the engine's and the C interface's tag enums
  // must agree in value.
  out->tag = static_cast<TvtSgrAttributeTag>(attribute->tag);
  writeValue(out->value, *attribute);
  return true;
}

extern "C" TVT_API TvtSgrAttributeTag tvt_sgr_attr_kind(TvtSgrAttribute attribute) {
  return attribute.tag;
}

extern "C" TVT_API TvtSgrAttributeValue* tvt_sgr_attr_payload(TvtSgrAttribute* attribute) {
  // The result points into the caller's own attribute, so it lasts as long as that attribute and
  // must not be freed.
  return &attribute->value;
}

extern "C" TVT_API size_t tvt_sgr_attr_full_params(const uint16_t** out, TvtSgrUnknown unknown) {
  // A null out is allowed for a caller that wants just the length.
  if (out) *out = unknown.full_ptr;
  return unknown.full_len;
}

extern "C" TVT_API size_t tvt_sgr_attr_partial_params(const uint16_t** out,
                                                      TvtSgrUnknown unknown) {
  if (out) *out = unknown.partial_ptr;
  return unknown.partial_len;
}
