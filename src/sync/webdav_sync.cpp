#include "sync/webdav_sync.h"

#include <algorithm>
#include <span>

#include "age/age_file.h"
#include "lib/unicode_text.h"
#include "sync/etag.h"
#include "sync/http_status.h"
#include "sync/weak_etag.h"
#include "sync/webdav_url.h"

namespace webdav {
namespace {

lib::AppError other(std::string text) { return lib::AppError::Other{std::move(text)}; }

bool is_success(long status) { return status >= 200 && status <= 299; }

HttpRequest request(std::string method, std::string url, const WebdavParams& params) {
  HttpRequest out;
  out.method = std::move(method);
  out.url = std::move(url);
  out.username = params.username;
  out.password = params.password;
  return out;
}

bool present(const std::optional<std::string>& etag) { return etag && !etag->empty(); }

// After a PUT whose reply names no usable tag: GET the document and keep
// its tag only if the body is what was just uploaded. Another device's PUT
// landing in between would otherwise lend us its tag, and our next pull
// would answer 304 to a document we never saw.
lib::Result<std::optional<std::string>> probe_etag(const std::string& url, const WebdavParams& params,
                                                   std::span<const std::uint8_t> uploaded,
                                                   const TransferLimits& limits) {
  HttpRequest get = request("GET", url, params);
  get.read_body = true;
  TransferLimits probe_limits = limits;
  probe_limits.max_body = uploaded.size();
  auto reply = exchange(get, probe_limits, "sync push (etag probe)");
  if (!reply) return reply.error();
  const HttpReply& r = reply.value();
  if (!is_success(r.status) || r.body_too_large || !std::ranges::equal(r.body, uploaded)) {
    return std::optional<std::string>();
  }
  return keepable_etag(r.etag);
}

// A 412 means that another device's version stands on the server, unless
// the server tags the document only weakly: then no condition this device
// can send will ever hold, and pulling, merging and pushing again would
// meet the same refusal for good.
lib::AppError refused_upload(const std::string& url, const WebdavParams& params, const TransferLimits& limits) {
  auto head = exchange(request("HEAD", url, params), limits, "sync push (conflict probe)");
  if (head && is_success(head.value().status) && is_lasting_weak_etag(head.value())) {
    return other(
        "sync push: the server gives only weak ETags (W/\"\u2026\"), which a conditional upload can never match; "
        "sync needs a WebDAV server that gives strong ETags");
  }
  return other("SYNC_CONFLICT");
}

}  // namespace

lib::Result<void> sync_webdav_test(const WebdavParams& params, const TransferLimits& limits) {
  auto url = collection_url(params.url);
  if (!url) return url.error();
  HttpRequest propfind = request("PROPFIND", std::move(url).value(), params);
  propfind.headers.emplace_back("Depth: 0");
  auto reply = exchange(propfind, limits, "connection failed");
  if (!reply) return reply.error();
  if (!is_success(reply.value().status)) return other(status_error("connection test failed", reply.value().status));
  return {};
}

lib::Result<std::optional<std::string>> sync_webdav_push(const WebdavParams& params, const std::string& passphrase,
                                                         const std::string& data,
                                                         const std::optional<std::string>& base_etag,
                                                         const TransferLimits& limits) {
  if (passphrase.empty()) return other("sync requires an end-to-end encryption passphrase");
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
  auto sealed = age::age_encrypt(std::span(bytes, data.size()), passphrase);
  if (!sealed) return sealed.error();
  auto url = document_url(params.url);
  if (!url) return url.error();

  HttpRequest put = request("PUT", url.value(), params);
  put.body = sealed.value();
  put.headers.emplace_back("Content-Type: application/octet-stream");
  if (present(base_etag)) {
    if (!is_header_value(*base_etag)) return other("sync push: the base ETag is not a valid header value");
    put.headers.push_back("If-Match: " + *base_etag);
  } else {
    put.headers.emplace_back("If-None-Match: *");
  }
  auto reply = exchange(put, limits, "sync push");
  if (!reply) return reply.error();
  const long status = reply.value().status;
  if (status == 412) return refused_upload(url.value(), params, limits);
  if (!is_success(status)) return other(status_error("sync push", status));
  if (auto etag = keepable_etag(reply.value().etag)) return etag;
  return probe_etag(url.value(), params, sealed.value(), limits);
}

lib::Result<WebdavPullResult> sync_webdav_pull(const WebdavParams& params, const std::string& passphrase,
                                               const std::optional<std::string>& cached_etag,
                                               const TransferLimits& limits) {
  auto url = document_url(params.url);
  if (!url) return url.error();
  HttpRequest get = request("GET", std::move(url).value(), params);
  get.read_body = true;
  if (present(cached_etag)) {
    if (!is_header_value(*cached_etag)) return other("sync pull: the cached ETag is not a valid header value");
    get.headers.push_back("If-None-Match: " + *cached_etag);
  }
  auto reply = exchange(get, limits, "sync pull");
  if (!reply) return reply.error();
  const HttpReply& r = reply.value();
  if (r.status == 304) return WebdavPullResult{true, std::nullopt, std::nullopt};
  if (r.status == 404) return WebdavPullResult{false, std::nullopt, std::nullopt};
  if (!is_success(r.status)) return other(status_error("sync pull", r.status));
  if (r.body_too_large) {
    return other("sync pull: the reply is larger than " + std::to_string(limits.max_body >> 20) +
                 " MiB, which no sync document is");
  }
  const std::optional<std::string> etag = keepable_etag(r.etag);
  if (r.body.empty()) return WebdavPullResult{false, std::nullopt, etag};
  auto plain = age::age_decrypt(r.body, passphrase);
  if (!plain) return plain.error();
  std::string text(plain.value().begin(), plain.value().end());
  if (!lib::is_valid_utf8(text)) return other("sync document is not valid UTF-8");
  return WebdavPullResult{false, std::move(text), etag};
}

}  // namespace webdav
