/*
 * Decodes a keyboard event from a table that ties each JSON name to a struct member; decode_record
 * walks it for the object and the array form.
 */
#include "wire/decode/key_event_wire.h"

#include "wire/decode/record_decoder.h"

namespace wire {

lib::Result<KeyEventWire> Decoder<KeyEventWire>::decode(const Json& value) {
  // The order is the array form's order. An object may omit utf8, but an array must hold null in
  // its place.
  static constexpr std::array<Field<KeyEventWire>, 10> kFields = {
      field<&KeyEventWire::code>("code"),
      field<&KeyEventWire::action>("action"),
      field<&KeyEventWire::utf8>("utf8", Presence::Optional),
      field<&KeyEventWire::unshifted_codepoint>("unshifted_codepoint"),
      field<&KeyEventWire::shift>("shift"),
      field<&KeyEventWire::ctrl>("ctrl"),
      field<&KeyEventWire::alt>("alt"),
      field<&KeyEventWire::super_key>("super_key"),
      field<&KeyEventWire::caps_lock>("caps_lock"),
      field<&KeyEventWire::num_lock>("num_lock"),
  };
  return decode_record(value, {"struct KeyEventWire", "struct KeyEventWire with 10 elements"}, KeyEventWire{},
                       kFields);
}

}  // namespace wire
