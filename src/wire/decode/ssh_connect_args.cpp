/*
 * Decodes an SSH tab request: the host's settings plus the tab's size.
 */
#include "wire/decode/ssh_connect_args.h"

#include "wire/decode/record_decoder.h"

namespace wire {

lib::Result<SshConnectArgs> Decoder<SshConnectArgs>::decode(const Json& value) {
  // The config entry runs the whole nested decoder, including logins and forwards; an error from
  // deep inside comes back unchanged, without the path to it.
  static constexpr std::array<Field<SshConnectArgs>, 5> kFields = {
      field<&SshConnectArgs::config>("config"),
      field<&SshConnectArgs::cols>("cols"),
      field<&SshConnectArgs::rows>("rows"),
      field<&SshConnectArgs::cell_width_px>("cell_width_px"),
      field<&SshConnectArgs::cell_height_px>("cell_height_px"),
  };
  return decode_record(value, {"struct SshConnectArgs", "struct SshConnectArgs with 5 elements"}, SshConnectArgs{},
                       kFields);
}

}  // namespace wire
