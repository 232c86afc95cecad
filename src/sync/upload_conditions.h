#pragma once

#include "lib/result.h"
#include "sync/http_exchange.h"
#include "wire/decode/webdav_params.h"

namespace webdav {

// Finds out whether the server refuses an upload whose condition fails, on
// a scratch member of the collection that is removed afterwards: created
// with If-None-Match "*", then sent again with If-None-Match "*" and with
// an If-Match no version can have; both must be answered 412. A server
// that stores them fails with a text naming the conditions it ignores.
lib::Result<void> check_upload_conditions(const wire::WebdavParams& params, const TransferLimits& limits);

}  // namespace webdav
