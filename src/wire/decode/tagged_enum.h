#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "wire/decode/decoder.h"

namespace wire {

// An enumeration tagged inside its value by "kind": the object's other keys,
// or the array's elements after the tag, are the variant's fields.
struct TaggedValue {
  std::size_t variant;  // index into the declared variant names
  Json fields;          // an object or an array
};

// Splits `value` into its tag and fields. `expecting` names the whole value
// ("internally tagged enum ScrollKindWire"); `quote_unknown` false keeps an
// unknown tag out of the error text.
lib::Result<TaggedValue> split_kind_tag(const Json& value, std::string_view expecting,
                                        std::initializer_list<std::string_view> variants, bool quote_unknown = true);

// A field-less enumeration written as its name, or as an object with the name
// as its single key and null as its value; gives the variant's index.
lib::Result<std::size_t> decode_unit_variant(const Json& value, std::initializer_list<std::string_view> variants);

}  // namespace wire
