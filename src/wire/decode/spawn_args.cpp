/*
 * Decodes the size and working directory for a new tab through decode_record.
 */
#include "wire/decode/spawn_args.h"

#include "wire/decode/record_decoder.h"

namespace wire {

lib::Result<SpawnArgs> Decoder<SpawnArgs>::decode(const Json& value) {
  // The defaulted cwd comes last so that an array can leave it off: [80, 24, 9, 18] decodes
  // without one.
  static constexpr std::array<Field<SpawnArgs>, 5> kFields = {
      field<&SpawnArgs::cols>("cols"),
      field<&SpawnArgs::rows>("rows"),
      field<&SpawnArgs::cell_width_px>("cell_width_px"),
      field<&SpawnArgs::cell_height_px>("cell_height_px"),
      field<&SpawnArgs::cwd>("cwd", Presence::Defaulted),
  };
  return decode_record(value, {"struct SpawnArgs", "struct SpawnArgs with 5 elements"}, SpawnArgs{}, kFields);
}

}  // namespace wire
