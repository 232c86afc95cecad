/*
 * Decodes a saved host's settings, with the login and the list of forwards going through their own
 * decoders.
 */
#include "wire/decode/ssh_connect_config.h"

#include "wire/decode/record_decoder.h"

namespace wire {

lib::Result<SshConnectConfig> Decoder<SshConnectConfig>::decode(const Json& value) {
  // An array needs at least 8 elements, as only the two trailing flags may be left off. A flag
  // given as null is refused, because Defaulted covers absence alone. The forwards must be present
  // but may be empty.
  static constexpr std::array<Field<SshConnectConfig>, 10> kFields = {
      field<&SshConnectConfig::host_id>("host_id"),
      field<&SshConnectConfig::label>("label"),
      field<&SshConnectConfig::hostname>("hostname"),
      field<&SshConnectConfig::port>("port"),
      field<&SshConnectConfig::username>("username"),
      field<&SshConnectConfig::auth>("auth"),
      field<&SshConnectConfig::stored_fingerprint>("stored_fingerprint", Presence::Optional),
      field<&SshConnectConfig::forwards>("forwards"),
      field<&SshConnectConfig::disable_sftp>("disable_sftp", Presence::Defaulted),
      field<&SshConnectConfig::disable_ssh>("disable_ssh", Presence::Defaulted),
  };
  return decode_record(value, {"struct SshConnectConfig", "struct SshConnectConfig with 10 elements"},
                       SshConnectConfig{}, kFields);
}

}  // namespace wire
