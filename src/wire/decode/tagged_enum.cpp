/*
 * Resolves enumeration names to indexes into a caller's list, for values tagged by "kind" and for
 * bare names. Callers cast or switch on the index, so the list's order is part of their contract.
 */
#include "wire/decode/tagged_enum.h"

#include <algorithm>

namespace wire {
namespace {

// Gives the position of an exact, case-sensitive match: "agent" in {"password", "key", "agent"} is
// 2.
lib::Result<std::size_t> variant_index(const Json& tag, std::initializer_list<std::string_view> variants,
                                       bool quote_unknown) {
  if (!tag.is_string()) return invalid_type(tag, "variant identifier");
  const auto& name = tag.get_ref<const std::string&>();
  const auto found = std::find(variants.begin(), variants.end(), name);
  if (found == variants.end()) return unknown_variant(name, variants, quote_unknown);
  return static_cast<std::size_t>(found - variants.begin());
}

}  // namespace

lib::Result<TaggedValue> split_kind_tag(const Json& value, std::string_view expecting,
                                        std::initializer_list<std::string_view> variants, bool quote_unknown) {
  if (value.is_object()) {
    const auto tag = value.find("kind");
    if (tag == value.end()) return missing_field("kind");
    auto index = variant_index(*tag, variants, quote_unknown);
    if (!index) return index.error();
    // The input is const, so the tag is erased from a copy.
    Json fields = value;
    fields.erase("kind");
    return TaggedValue{index.value(), std::move(fields)};
  }
  if (value.is_array()) {
    // Must precede front(), which is undefined on an empty array.
    if (value.empty()) return missing_field("kind");
    auto index = variant_index(value.front(), variants, quote_unknown);
    if (!index) return index.error();
    // ["delta", 5] leaves [5], so the fields' positions start at 0 for decode_record; ["top"]
    // leaves an empty array.
    return TaggedValue{index.value(), Json(value.begin() + 1, value.end())};
  }
  return invalid_type(value, expecting);
}

lib::Result<std::size_t> decode_unit_variant(const Json& value, std::initializer_list<std::string_view> variants) {
  if (value.is_string()) return variant_index(value, variants, true);
  if (value.is_object()) {
    // Also rules out an empty object, so begin() below is valid.
    if (value.size() != 1) return invalid_value(value, "map with a single key");
    // The key is wrapped as JSON to share the lookup. It is checked before the payload, so an
    // unknown name with a non-null value reports the name.
    auto index = variant_index(Json(value.begin().key()), variants, true);
    if (!index) return index;
    if (!value.begin().value().is_null()) return invalid_type(value.begin().value(), "unit variant");
    return index;
  }
  return invalid_type(value, "string or map");
}

}  // namespace wire
