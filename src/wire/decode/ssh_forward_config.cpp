/*
 * Decodes one port forward and its direction; the record's table reaches the direction's decoder
 * through the type of its kind member.
 */
#include "wire/decode/ssh_forward_config.h"

#include "wire/decode/record_decoder.h"
#include "wire/decode/tagged_enum.h"

namespace wire {

lib::Result<SshForwardKind> Decoder<SshForwardKind>::decode(const Json& value) {
  // Must match the enumerator order of SshForwardKind, as the index is cast: "dynamic" is 2.
  auto index = decode_unit_variant(value, {"local", "remote", "dynamic"});
  if (!index) return index.error();
  return static_cast<SshForwardKind>(index.value());
}

lib::Result<SshForwardConfig> Decoder<SshForwardConfig>::decode(const Json& value) {
  // In the array form the optional fields still take a place, as in [null, "dynamic", "localhost",
  // 1080, null, null].
  static constexpr std::array<Field<SshForwardConfig>, 6> kFields = {
      field<&SshForwardConfig::id>("id", Presence::Optional),
      field<&SshForwardConfig::kind>("kind"),
      field<&SshForwardConfig::bind_host>("bind_host"),
      field<&SshForwardConfig::bind_port>("bind_port"),
      field<&SshForwardConfig::target_host>("target_host", Presence::Optional),
      field<&SshForwardConfig::target_port>("target_port", Presence::Optional),
  };
  return decode_record(value, {"struct SshForwardConfig", "struct SshForwardConfig with 6 elements"},
                       SshForwardConfig{}, kFields);
}

}  // namespace wire
