#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/result.h"
#include "sync/http_exchange.h"
#include "wire/decode/webdav_params.h"

namespace webdav {

// The sync document as the server holds it right now.
struct StoredDocument {
  bool exists = false;              // false: the server answered 404
  std::vector<std::uint8_t> bytes;  // the stored age file, as sent
  std::optional<std::string> etag;  // the server's tag for these bytes
  bool too_large = false;           // more than the limit; `bytes` is cut short
  std::string revision;             // revision_of(bytes); empty when absent
};

// GETs `url` without conditions. A transport failure carries `context`; a
// status other than 2xx and 404 is status_error(context, status).
lib::Result<StoredDocument> read_stored_document(const std::string& url, const wire::WebdavParams& params,
                                                 const TransferLimits& limits, const std::string& context);

}  // namespace webdav
