#include "commands/wire/webdav_params.h"

#include "commands/wire/record_decoder.h"

namespace commands::wire {

lib::Result<WebdavParams> Decoder<WebdavParams>::decode(const Json& value) {
  static constexpr std::array<Field<WebdavParams>, 3> kFields = {
      field<&WebdavParams::url>("url"),
      field<&WebdavParams::username>("username"),
      field<&WebdavParams::password>("password"),
  };
  return decode_record(value, {"struct WebdavParams", "struct WebdavParams with 3 elements"}, WebdavParams{},
                       kFields);
}

}  // namespace commands::wire
