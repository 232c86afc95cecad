/*
 * Writes the pull result as a JSON object, with null for absent data or etag.
 */
#include "wire/replies/webdav_pull_result.h"

namespace wire {

void write_json(lib::JsonWriter& out, const WebdavPullResult& result) {
  out.begin_object();
  out.field("not_modified", result.not_modified);
  out.field("data", result.data);
  out.field("etag", result.etag);
  out.end_object();
}

}  // namespace wire
