#pragma once

#include <optional>
#include <string>

#include "age/encryptor.h"
#include "wire/replies/webdav_pull_result.h"
#include "wire/decode/webdav_params.h"
#include "lib/result.h"
#include "sync/http_exchange.h"

// The WebDAV transfers of the sync document: the collection test, the
// checked upload and the download. The document travels only as an age
// file encrypted with the user's passphrase. Each call parses its URL and
// uses connections of its own; nothing is kept between calls.
//
// The tag the page keeps and hands back ("etag" on the wire) is the
// document's revision (sync/revision.h), not the server's ETag: many
// servers ignore upload conditions (rclone, nginx) or give one ETag to two
// versions (nginx), so what the server holds is compared by its bytes.
namespace webdav {

using wire::WebdavParams;
using wire::WebdavPullResult;

// PROPFIND with Depth 0 on the collection, then check_upload_conditions:
// null when the folder answers and the server refuses stale uploads.
lib::Result<void> sync_webdav_test(const WebdavParams& params, const TransferLimits& limits = {});

// Encrypts `data` and uploads it onto the version named `base_revision`
// (none: onto no document). "SYNC_CONFLICT" when the server holds another
// version before the upload, refuses it (412) or holds another right after
// it; the server's own conditions (If-Match its strong tag, If-None-Match
// "*") go with the PUT as well. Replies the uploaded version's revision.
lib::Result<std::optional<std::string>> sync_webdav_push(const WebdavParams& params, const std::string& passphrase,
                                                         const std::string& data,
                                                         const std::optional<std::string>& base_revision,
                                                         const TransferLimits& limits = {},
                                                         const age::EncryptOptions& sealing = {});

// GETs the document and decrypts it, unless it is the version named
// `cached_revision`: then not modified.
lib::Result<WebdavPullResult> sync_webdav_pull(const WebdavParams& params, const std::string& passphrase,
                                               const std::optional<std::string>& cached_revision,
                                               const TransferLimits& limits = {});

}  // namespace webdav
