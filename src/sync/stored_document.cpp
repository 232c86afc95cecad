/*
 * Fetches the stored document with one GET and sorts the outcome: a transport failure or an
 * unexpected status becomes an error, and a success fills in bytes, tag and revision.
 */
#include "sync/stored_document.h"

#include "sync/dav_request.h"
#include "sync/http_status.h"
#include "sync/revision.h"

namespace webdav {

lib::Result<StoredDocument> read_stored_document(const std::string& url, const wire::WebdavParams& params,
                                                 const TransferLimits& limits, const std::string& context) {
  HttpRequest get = dav_request("GET", url, params);
  get.read_body = true;
  auto reply = exchange(get, limits, context);
  if (!reply) return reply.error();
  HttpReply& r = reply.value();
  StoredDocument out;
  // Tested before the general status check, so that a missing document is a normal, unfilled
  // result.
  if (r.status == 404) return out;
  if (!is_success(r.status)) return lib::AppError::Other{status_error(context, r.status)};
  out.exists = true;
  out.bytes = std::move(r.body);
  out.etag = std::move(r.etag);
  out.too_large = r.body_too_large;
  // Hashes the bytes after their move into `out`; when too_large is set, they are only the part
  // received.
  out.revision = revision_of(out.bytes);
  return out;
}

}  // namespace webdav
