#pragma once

#include "sync/http_exchange.h"

namespace webdav {

// True when the reply tags the document with a weak ETag ("W/...") that no
// change within the last seconds explains. Apache tags a file changed in
// the current second weakly and strongly a moment later; a server whose
// tags stay weak can never satisfy an If-Match (compared strongly), so
// every conditional upload to it is refused. Without a Date and a
// Last-Modified header to tell, a weak tag counts as lasting.
bool is_lasting_weak_etag(const HttpReply& reply);

}  // namespace webdav
