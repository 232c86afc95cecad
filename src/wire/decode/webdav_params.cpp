/*
 * Decodes the address and login of a WebDAV collection through decode_record.
 */
#include "wire/decode/webdav_params.h"

#include "wire/decode/record_decoder.h"

namespace wire {

lib::Result<WebdavParams> Decoder<WebdavParams>::decode(const Json& value) {
  // All three are required texts: an empty password decodes, a null or absent one fails.
  static constexpr std::array<Field<WebdavParams>, 3> kFields = {
      field<&WebdavParams::url>("url"),
      field<&WebdavParams::username>("username"),
      field<&WebdavParams::password>("password"),
  };
  return decode_record(value, {"struct WebdavParams", "struct WebdavParams with 3 elements"}, WebdavParams{},
                       kFields);
}

}  // namespace wire
