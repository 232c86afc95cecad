/*
 * Runs one HTTP request through libcurl's easy interface and returns status, ETag and body, or an
 * error text. exchange sets up the handle and performs the transfer, during which on_header and
 * on_body write into one Collected on its stack. The certificate findings are filled in the same
 * way and are read only if verification fails. Bodies, header lists and buffers are passed to
 * libcurl as pointers, so they have to stay in place until curl_easy_perform returns.
 */
#include "sync/http_exchange.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>
#include <string_view>

#include "sync/certificate_findings.h"
#include "sync/etag.h"

namespace webdav {
namespace {

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// The static runs the global setup once, even with several threads calling, and keeps its result,
// so after a failure each later exchange reports that libcurl could not start.
bool curl_ready() {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

struct Collected {
  HttpReply reply;
  bool etag_seen = false;
  bool read_body = false;
  std::size_t max_body = 0;
};

// For "  x\r\n" the first and last kept positions are both 2, which gives a length of 1. Text of
// blanks alone gives an empty view, not a failure.
std::string_view trim_header(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// The value of a header line named `name` (lower case, with its colon),
// without the line's framing; none for a line of another header.
std::optional<std::string_view> header_value(std::string_view line, std::string_view name) {
  // Keeps the loop below within the line. Only the line's characters are lowered, so "ETag:" and
  // "etag:" both match a lower-case name.
  if (line.size() < name.size()) return std::nullopt;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (static_cast<char>(std::tolower(static_cast<unsigned char>(line[i]))) != name[i]) return std::nullopt;
  }
  std::string_view value = line.substr(name.size());
  while (value.ends_with('\n') || value.ends_with('\r')) value.remove_suffix(1);
  return value;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& collected = *static_cast<Collected*>(user);
  HttpReply& reply = collected.reply;
  const std::string_view line(data, size * count);
  // A new status line starts the headers of the next (final) response.
  if (line.starts_with("HTTP/")) {
    // Digest login may bring a 401 before the real answer; its tag must not be taken for that of
    // the final response.
    collected.etag_seen = false;
    reply.etag.reset();
  } else if (auto etag = header_value(line, "etag:"); etag && !collected.etag_seen) {
    // Set even if etag_header then refuses the value, so a second ETag line cannot take the place
    // of a bad first one.
    collected.etag_seen = true;
    // Only the line's framing goes; the value stays as sent.
    reply.etag = etag_header(trim_header(*etag));
  }
  // libcurl takes any other count as a failure and ends the transfer.
  return size * count;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& collected = *static_cast<Collected*>(user);
  const std::size_t length = size * count;
  // An unwanted body is reported as consumed, so the transfer runs to its normal end.
  if (!collected.read_body) return length;
  auto& body = collected.reply.body;
  // Checked before the insert, so the body never grows past the limit: with a limit of 10 and 8
  // bytes held, 2 more fit, while a block of 3 is dropped whole.
  if (body.size() + length > collected.max_body) {
    collected.reply.body_too_large = true;
    return 0;  // stops the transfer
  }
  body.insert(body.end(), data, data + length);
  return length;
}

lib::AppError transport_error(const std::string& context, CURLcode code, const char* detail,
                              const CertificateFindings& certificate) {
  // leaf_seen is false when the findings were never filled; libcurl's own description is used
  // then.
  if (code == CURLE_PEER_FAILED_VERIFICATION && certificate.leaf_seen) {
    return lib::AppError::Other{context + ": " + untrusted_certificate_text(certificate)};
  }
  std::string text = context + ": " + curl_easy_strerror(code);
  if (detail[0] != '\0') text += std::string(": ") + detail;
  return lib::AppError::Other{std::move(text)};
}

}  // namespace

lib::Result<HttpReply> exchange(const HttpRequest& request, const TransferLimits& limits,
                                const std::string& context) {
  const std::unique_ptr<CURL, EasyDeleter> easy(curl_ready() ? curl_easy_init() : nullptr);
  if (!easy) return lib::AppError::Other{"http client: libcurl could not start"};
  CURL* h = easy.get();
  char detail[CURL_ERROR_SIZE] = "";
  Collected collected;
  collected.read_body = request.read_body;
  collected.max_body = limits.max_body;

  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, detail);
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  // Other schemes that libcurl knows, such as file, are refused.
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps libcurl from using signals for its timeouts, which would disturb a process with several
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total_time.count()));
  curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
  // HEAD needs its own option: as a mere custom method name it would leave libcurl waiting for a
  // body that never comes.
  if (request.method == "HEAD") {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else if (request.method != "GET") {
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  // PUT comes here even with an empty body, since storing nothing is still an upload. The option
  // implies POST, which the custom method set above replaces. The explicit size lets the body
  // contain zero bytes.
  if (!request.body.empty() || request.method == "PUT") {
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  }
  CertificateFindings certificate;
  watch_server_certificate(h, request.url, certificate);
  if (!request.username.empty()) {
    // libcurl asks first and answers the scheme the server names: Digest
    // where offered, Basic only to a server that asks for Basic.
    curl_easy_setopt(h, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC | CURLAUTH_DIGEST));
    curl_easy_setopt(h, CURLOPT_USERNAME, request.username.c_str());
    curl_easy_setopt(h, CURLOPT_PASSWORD, request.password.c_str());
  }
  std::unique_ptr<curl_slist, ListDeleter> headers;
  std::vector<std::string> lines = request.headers;
  // No "Expect: 100-continue" round trip before a body.
  lines.emplace_back("Expect:");
  for (const std::string& line : lines) {
    // Append returns the head of the list, usually the same pointer as before. The old owner
    // therefore has to let go first, or the reset would free the list just extended. On null the
    // old list is still owned and gets freed.
    curl_slist* longer = curl_slist_append(headers.get(), line.c_str());
    if (longer == nullptr) return lib::AppError::Other{"http client: out of memory"};
    (void)headers.release();
    headers.reset(longer);
  }
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &collected);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &collected);

  const CURLcode code = curl_easy_perform(h);
  // Read before the error check, because a transfer stopped by the body limit still returns its
  // status.
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &collected.reply.status);
  // on_body's own stop shows up as a write error; that one case counts as a reply, with the part
  // of the body received so far.
  if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && collected.reply.body_too_large)) {
    return transport_error(context, code, detail, certificate);
  }
  return std::move(collected.reply);
}

}  // namespace webdav
