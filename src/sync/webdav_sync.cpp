/*
 * Implements the connection test, the push and the pull as straight sequences of exchanges that
 * stop at the first failure. A push reads the document, compares it, writes and reads again: the
 * first read feeds both the conflict check and the PUT's condition, the last one yields the
 * revision for the caller. A pull reads once and returns as early as the document's state allows,
 * so only a present, complete, changed and non-empty document is decrypted.
 */
#include "sync/webdav_sync.h"

#include <algorithm>
#include <span>

#include "age/age_file.h"
#include "lib/unicode_text.h"
#include "sync/dav_request.h"
#include "sync/etag.h"
#include "sync/http_status.h"
#include "sync/revision.h"
#include "sync/stored_document.h"
#include "sync/upload_conditions.h"
#include "sync/webdav_url.h"

namespace webdav {
namespace {

lib::AppError sync_error(std::string text) { return lib::AppError::Other{std::move(text)}; }

// A mismatch before the PUT, a 412 and foreign bytes after it all end in this one text, so a
// caller handles them alike.
lib::AppError conflict() { return sync_error("SYNC_CONFLICT"); }

// An empty revision counts as none: as a base it means a first upload, as a cached revision it
// never leads to "not modified".
bool present(const std::optional<std::string>& text) { return text && !text->empty(); }

// The server must still hold the version the page merged onto: none at all
// for a first upload, else the one whose revision it was given.
bool holds_base(const StoredDocument& current, const std::optional<std::string>& base_revision) {
  if (!present(base_revision)) return !current.exists;
  // The bytes of an oversized document are cut short, so a revision computed from them does not
  // stand for the whole and must not match.
  return current.exists && !current.too_large && current.revision == *base_revision;
}

// The PUT's own condition on the version just read, for servers that honour
// it: then no other device can land between that read and this write.
std::string upload_condition(const StoredDocument& current) {
  if (!current.exists) return "If-None-Match: *";
  // etag_header let through only tab and printable bytes.
  if (const auto tag = strong_etag(current.etag)) return "If-Match: " + *tag;
  // Without a strong tag there is nothing If-Match could compare, so the PUT goes out
  // unconditioned and the reads before and after it carry the check alone.
  return {};
}

// After a 2xx PUT: the server must now hold exactly the uploaded bytes. A
// different document means another device wrote right after us (on a
// server that ignores conditions), and the page must merge that one too.
lib::Result<std::optional<std::string>> verify_upload(const std::string& url, const WebdavParams& params,
                                                      std::span<const std::uint8_t> uploaded,
                                                      const TransferLimits& limits) {
  TransferLimits ours = limits;
  // Room for the upload is enough. After a 1000-byte upload, a stored document of 1001 bytes comes
  // back as too_large, which already proves that it is not ours.
  ours.max_body = uploaded.size();
  auto stored = read_stored_document(url, params, ours, "sync push (etag probe)");
  if (!stored) return stored.error();
  // Reported as an error and not as a conflict, because there is no other version to merge with.
  if (!stored.value().exists) {
    return sync_error(
        "sync push: the server accepted the upload but holds no document when it is read back, so this folder "
        "cannot be synced to");
  }
  if (stored.value().too_large || !std::ranges::equal(stored.value().bytes, uploaded)) return conflict();
  return std::optional<std::string>(stored.value().revision);
}

}  // namespace

lib::Result<void> sync_webdav_test(const WebdavParams& params, const TransferLimits& limits) {
  auto url = collection_url(params.url);
  if (!url) return url.error();
  HttpRequest propfind = dav_request("PROPFIND", std::move(url).value(), params);
  // Asks about the collection itself and not its members; a PROPFIND without a Depth header counts
  // as one of infinite depth.
  propfind.headers.emplace_back("Depth: 0");
  auto reply = exchange(propfind, limits, "connection failed");
  if (!reply) return reply.error();
  if (!is_success(reply.value().status)) {
    return sync_error(status_error("connection test failed", reply.value().status));
  }
  // Runs only after the folder has answered, so a wrong address or login shows up as a failed
  // connection and not as a failed trial upload.
  return check_upload_conditions(params, limits);
}

lib::Result<std::optional<std::string>> sync_webdav_push(const WebdavParams& params, const std::string& passphrase,
                                                         const std::string& data,
                                                         const std::optional<std::string>& base_revision,
                                                         const TransferLimits& limits,
                                                         const age::EncryptOptions& sealing) {
  if (passphrase.empty()) return sync_error("sync requires an end-to-end encryption passphrase");
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
  // Sealing comes before any request, so a failure here leaves the server untouched. The result is
  // kept to the end because verify_upload compares against these exact bytes; encrypting the same
  // data again would give different ones.
  auto sealed = age::age_encrypt(std::span(bytes, data.size()), passphrase, sealing);
  if (!sealed) return sealed.error();
  auto url = document_url(params.url);
  if (!url) return url.error();

  auto current = read_stored_document(url.value(), params, limits, "sync push");
  if (!current) return current.error();
  if (!holds_base(current.value(), base_revision)) return conflict();

  HttpRequest put = dav_request("PUT", url.value(), params);
  put.body = sealed.value();
  put.headers.emplace_back("Content-Type: application/octet-stream");
  // upload_condition answers an empty string for "no condition", which must not be added as a
  // header line.
  if (std::string condition = upload_condition(current.value()); !condition.empty()) {
    put.headers.push_back(std::move(condition));
  }
  auto reply = exchange(put, limits, "sync push");
  if (!reply) return reply.error();
  const long status = reply.value().status;
  // Another device wrote between our read and this PUT. The test has to precede is_success, or the
  // conflict would surface as a plain status error.
  if (status == 412) return conflict();
  if (!is_success(status)) return sync_error(status_error("sync push", status));
  return verify_upload(url.value(), params, sealed.value(), limits);
}

lib::Result<WebdavPullResult> sync_webdav_pull(const WebdavParams& params, const std::string& passphrase,
                                               const std::optional<std::string>& cached_revision,
                                               const TransferLimits& limits) {
  auto url = document_url(params.url);
  if (!url) return url.error();
  auto stored = read_stored_document(url.value(), params, limits, "sync pull");
  if (!stored) return stored.error();
  StoredDocument& doc = stored.value();
  if (!doc.exists) return WebdavPullResult{false, std::nullopt, std::nullopt};
  // Comes before the revision comparison and the decryption, since both need the complete bytes.
  if (doc.too_large) {
    // The shift divides by 1048576 and drops the remainder: a limit of 16777216 bytes reads as 16
    // MiB.
    return sync_error("sync pull: the reply is larger than " + std::to_string(limits.max_body >> 20) +
                      " MiB, which no sync document is");
  }
  if (present(cached_revision) && doc.revision == *cached_revision) {
    return WebdavPullResult{true, std::nullopt, std::nullopt};
  }
  // An empty body is no age file, so it is not handed to age_decrypt. Unlike an absent document it
  // keeps its revision, which a later push can name as its base.
  if (doc.bytes.empty()) return WebdavPullResult{false, std::nullopt, doc.revision};
  auto plain = age::age_decrypt(doc.bytes, passphrase);
  if (!plain) return plain.error();
  std::string text(plain.value().begin(), plain.value().end());
  if (!lib::is_valid_utf8(text)) return sync_error("sync document is not valid UTF-8");
  // The revision belongs to the encrypted bytes as stored, not to the decrypted text.
  return WebdavPullResult{false, std::move(text), doc.revision};
}

}  // namespace webdav
