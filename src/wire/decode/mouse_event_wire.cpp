/*
 * Decodes a mouse event by handing decode_record a table of its members, in the order the array
 * form uses.
 */
#include "wire/decode/mouse_event_wire.h"

#include "wire/decode/record_decoder.h"

namespace wire {

lib::Result<MouseEventWire> Decoder<MouseEventWire>::decode(const Json& value) {
  // All are required, so an array of 7 fails. The member types set the ranges: button 300 is
  // refused, 7 passes.
  static constexpr std::array<Field<MouseEventWire>, 8> kFields = {
      field<&MouseEventWire::action>("action"), field<&MouseEventWire::button>("button"),
      field<&MouseEventWire::col>("col"),       field<&MouseEventWire::row>("row"),
      field<&MouseEventWire::shift>("shift"),   field<&MouseEventWire::ctrl>("ctrl"),
      field<&MouseEventWire::alt>("alt"),       field<&MouseEventWire::meta>("meta"),
  };
  return decode_record(value, {"struct MouseEventWire", "struct MouseEventWire with 8 elements"},
                       MouseEventWire{}, kFields);
}

}  // namespace wire
