/*
 * Decodes the position and size for a torn-off window through decode_record.
 */
#include "wire/decode/tear_off_window_args.h"

#include "wire/decode/record_decoder.h"

namespace wire {

lib::Result<TearOffWindowArgs> Decoder<TearOffWindowArgs>::decode(const Json& value) {
  // All four are required doubles, so whole numbers, fractions and negatives such as -1280.5
  // decode alike, while null is refused.
  static constexpr std::array<Field<TearOffWindowArgs>, 4> kFields = {
      field<&TearOffWindowArgs::screen_x>("screen_x"),
      field<&TearOffWindowArgs::screen_y>("screen_y"),
      field<&TearOffWindowArgs::width>("width"),
      field<&TearOffWindowArgs::height>("height"),
  };
  return decode_record(value, {"struct TearOffWindowArgs", "struct TearOffWindowArgs with 4 elements"},
                       TearOffWindowArgs{}, kFields);
}

}  // namespace wire
