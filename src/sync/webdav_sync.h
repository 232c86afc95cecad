#pragma once

#include <optional>
#include <string>

#include "wire/replies/webdav_pull_result.h"
#include "wire/decode/webdav_params.h"
#include "lib/result.h"
#include "sync/http_exchange.h"

// The WebDAV transfers of the sync document: the collection test, the
// conditional upload and download. The document travels only as an age
// file encrypted with the user's passphrase. Each call parses its URL and
// uses connections of its own; nothing is kept between calls.
namespace webdav {

using wire::WebdavParams;
using wire::WebdavPullResult;

// PROPFIND with Depth 0 on the collection: null when it answers 2xx.
lib::Result<void> sync_webdav_test(const WebdavParams& params, const TransferLimits& limits = {});

// Encrypts `data` and PUTs it, with If-Match `base_etag` or, when there is
// none, If-None-Match "*". A 412 is "SYNC_CONFLICT", or, when the server
// tags the document only weakly (is_lasting_weak_etag), an error saying
// that this server cannot be synced to. The new strong ETag
// when the reply carries one, or when a GET right after returns exactly
// the uploaded bytes with one; null otherwise.
lib::Result<std::optional<std::string>> sync_webdav_push(const WebdavParams& params, const std::string& passphrase,
                                                         const std::string& data,
                                                         const std::optional<std::string>& base_etag,
                                                         const TransferLimits& limits = {});

// GETs the document, with If-None-Match `cached_etag` when there is one,
// and decrypts it.
lib::Result<WebdavPullResult> sync_webdav_pull(const WebdavParams& params, const std::string& passphrase,
                                               const std::optional<std::string>& cached_etag,
                                               const TransferLimits& limits = {});

}  // namespace webdav
