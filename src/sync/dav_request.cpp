/*
 * Starts a request with method, URL and login; headers, body and read_body keep their defaults.
 */
#include "sync/dav_request.h"

namespace webdav {

HttpRequest dav_request(std::string method, std::string url, const wire::WebdavParams& params) {
  HttpRequest out;
  out.method = std::move(method);
  out.url = std::move(url);
  out.username = params.username;
  out.password = params.password;
  return out;
}

}  // namespace webdav
