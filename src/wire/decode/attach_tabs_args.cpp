/*
 * Decodes the tab-attach arguments by giving decode_record a table of fields and an empty record
 * to fill. No field is marked optional or defaulted, so a null payload still has to be written
 * out.
 */
#include "wire/decode/attach_tabs_args.h"

#include "wire/decode/record_decoder.h"

namespace wire {

lib::Result<AttachTabsArgs> Decoder<AttachTabsArgs>::decode(const Json& value) {
  static constexpr std::array<Field<AttachTabsArgs>, 3> kFields = {
      field<&AttachTabsArgs::tab_ids>("tab_ids"),
      field<&AttachTabsArgs::target_label>("target_label"),
      field<&AttachTabsArgs::payload>("payload"),
  };
  return decode_record(value, {"struct AttachTabsArgs", "struct AttachTabsArgs with 3 elements"}, AttachTabsArgs{},
                       kFields);
}

}  // namespace wire
