#pragma once

#include <string>

#include "sync/http_exchange.h"
#include "wire/decode/webdav_params.h"

namespace webdav {

// A request to the user's WebDAV server, with the login of `params`.
HttpRequest dav_request(std::string method, std::string url, const wire::WebdavParams& params);

inline bool is_success(long status) { return status >= 200 && status <= 299; }

}  // namespace webdav
