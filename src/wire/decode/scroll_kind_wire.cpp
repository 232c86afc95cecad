/*
 * Decodes a scroll request in two steps: split_kind_tag turns the tag into an index, and only the
 * delta variant then has its field decoded.
 */
#include "wire/decode/scroll_kind_wire.h"

#include "wire/decode/record_decoder.h"
#include "wire/decode/tagged_enum.h"

namespace wire {

lib::Result<ScrollKindWire> Decoder<ScrollKindWire>::decode(const Json& value) {
  // The names must stay in the order of Kind, since the index is cast to it: "page_up" is 4,
  // Kind::PageUp.
  auto tagged = split_kind_tag(value, "internally tagged enum ScrollKindWire",
                               {"top", "bottom", "line_up", "line_down", "page_up", "page_down", "delta"});
  if (!tagged) return tagged.error();
  const auto kind = static_cast<ScrollKindWire::Kind>(tagged.value().variant);
  // Leftover fields are ignored here.
  if (kind != ScrollKindWire::Kind::Delta) return ScrollKindWire{kind, 0};
  static constexpr std::array<Field<ScrollKindWire>, 1> kFields = {field<&ScrollKindWire::delta>("delta")};
  return decode_record(tagged.value().fields,
                       {"struct variant ScrollKindWire::Delta", "struct variant ScrollKindWire::Delta with 1 element"},
                       ScrollKindWire{kind, 0}, kFields);
}

}  // namespace wire
