/*
 * Turns a login value into one alternative of SshAuthConfig's variant. split_kind_tag picks the
 * method and strips the tag, then the remaining fields go through decode_record with that method's
 * own table.
 */
#include "wire/decode/ssh_auth_config.h"

#include "wire/decode/record_decoder.h"
#include "wire/decode/tagged_enum.h"

namespace wire {
namespace {

// Lifts a decoded method into the variant and passes an error on unchanged; needed because
// decode_record returns a Result of the concrete struct.
template <class Method>
lib::Result<SshAuthConfig> wrap(lib::Result<Method> method) {
  if (!method) return method.error();
  return SshAuthConfig{std::move(method).value()};
}

}  // namespace

lib::Result<SshAuthConfig> Decoder<SshAuthConfig>::decode(const Json& value) {
  // The case labels below are positions in this list, so reordering it would decode a login as the
  // wrong method.
  auto tagged = split_kind_tag(value, "internally tagged enum SshAuthConfig", {"password", "key", "agent"}, false);
  if (!tagged) return tagged.error();
  const Json& fields = tagged.value().fields;
  switch (tagged.value().variant) {
    case 0: {
      static constexpr std::array<Field<SshAuthConfig::Password>, 1> kFields = {
          field<&SshAuthConfig::Password::password>("password")};
      return wrap(decode_record(fields,
                                {"struct variant SshAuthConfig::Password",
                                 "struct variant SshAuthConfig::Password with 1 element"},
                                SshAuthConfig::Password{}, kFields));
    }
    case 1: {
      static constexpr std::array<Field<SshAuthConfig::Key>, 2> kFields = {
          field<&SshAuthConfig::Key::private_key>("private_key"),
          field<&SshAuthConfig::Key::passphrase>("passphrase", Presence::Optional),
      };
      return wrap(decode_record(
          fields, {"struct variant SshAuthConfig::Key", "struct variant SshAuthConfig::Key with 2 elements"},
          SshAuthConfig::Key{}, kFields));
    }
    // Index 2, the agent, which has no fields to decode. A name added to the list would also land
    // here until it gets its own case.
    default:
      return SshAuthConfig{SshAuthConfig::Agent{}};
  }
}

}  // namespace wire
