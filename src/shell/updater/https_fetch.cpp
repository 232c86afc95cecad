/*
 * Downloads a URL into memory through libcurl, blocking until the transfer ends. https_get sets up
 * a handle and a Transfer on its stack; curl then calls on_data for each chunk, which enforces the
 * size limit, collects the body and reports progress. Progress callbacks therefore run on the
 * calling thread, inside https_get.
 */
#include "shell/updater/https_fetch.h"

#include <curl/curl.h>

#include <mutex>

namespace shell {
namespace {

struct Transfer {
  CURL* curl;
  const FetchOptions* options;
  const FetchProgress* progress;
  std::string body;
  bool started = false;
  bool too_large = false;
};

// Reports the start at most once, on the first chunk or, for an empty body, after success. Curl
// gives -1 for an unknown length, which is passed on as nullopt.
void report_started(Transfer& t) {
  if (t.started) return;
  t.started = true;
  if (!t.progress || !t.progress->started) return;
  curl_off_t length = -1;
  curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  t.progress->started(length >= 0 ? std::optional<std::uint64_t>(length) : std::nullopt);
}

size_t on_data(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t n = size * count;
  report_started(t);
  // Checked before appending, so the body never grows past the limit; a body of exactly max_bytes
  // is accepted.
  if (t.body.size() + n > t.options->max_bytes) {
    t.too_large = true;
    return 0;  // aborts the transfer
  }
  t.body.append(data, n);
  if (t.progress && t.progress->chunk) t.progress->chunk(n);
  return n;
}

void configure(CURL* curl, const std::string& url, const FetchOptions& options, Transfer& t) {
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
  // A stalled download fails instead of hanging; a slow one may go on.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "Tolmo updater");
  // Keeps curl from using signals for its timeouts, which would not work well in a program with
  // several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // Makes a status of 400 or above fail the transfer, so an error page is not collected as the
  // body.
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  if (!options.ca_file.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, options.ca_file.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_data);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
}

}  // namespace

std::optional<std::string> https_get(const std::string& url, const FetchOptions& options,
                                     const FetchProgress* progress, std::string& error) {
  static std::once_flag init;
  std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* curl = curl_easy_init();
  if (!curl) {
    error = "GET " + url + ": the HTTP client did not start";
    return std::nullopt;
  }
  Transfer t{curl, &options, progress, {}};
  configure(curl, url, options, t);
  const CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  // The status must be read before cleanup frees the handle.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  // Tested first because the abort in on_data also makes rc a write error, whose general text
  // would hide the real reason.
  if (t.too_large) {
    error = "GET " + url + ": the download exceeds " + std::to_string(options.max_bytes) + " bytes";
  } else if (rc == CURLE_HTTP_RETURNED_ERROR || (rc == CURLE_OK && (status < 200 || status > 299))) {
    error = "GET " + url + ": server returned " + std::to_string(status);
  } else if (rc != CURLE_OK) {
    error = "GET " + url + ": " + curl_easy_strerror(rc);
  } else {
    report_started(t);
    return std::move(t.body);
  }
  return std::nullopt;
}

}  // namespace shell
