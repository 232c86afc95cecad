/*
 * Builds request URLs with libcurl's URL parser. parse_collection leaves the parsed collection in
 * the handle, and member_url then sets the member's name on that same handle, which curl resolves
 * as a relative reference. The collection therefore has to be set first.
 */
#include "sync/webdav_url.h"

#include <curl/curl.h>

#include <memory>

namespace webdav {
namespace {

// A handle from curl_url has to be released by curl_url_cleanup, not by delete.
struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

// Text that curl_url_get allocates has to go back through curl_free.
struct CurlTextDeleter {
  void operator()(char* text) const { curl_free(text); }
};
using CurlText = std::unique_ptr<char, CurlTextDeleter>;

lib::AppError invalid(CURLUcode code) {
  return lib::AppError::Other{std::string("invalid WebDAV URL: ") + curl_url_strerror(code)};
}

std::string_view trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const std::size_t first = text.find_first_not_of(kSpace);
  // All blank: without this return, substr would throw for a start of npos.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

lib::Result<std::string> get(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (const CURLUcode code = curl_url_get(url, part, &text, 0); code != CURLUE_OK) return invalid(code);
  // The temporary CurlText lives until the end of the statement, so the text is copied before it
  // is freed.
  return std::string(CurlText(text).get());
}

// Parses `text`, or resolves it against what `url` already holds.
lib::Result<std::string> set_and_get(CURLU* url, const std::string& text) {
  // Any scheme parses, so that a wrong one gets its own message below.
  if (const CURLUcode code = curl_url_set(url, CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME);
      code != CURLUE_OK) {
    return invalid(code);
  }
  // Reads the whole URL back, so callers get curl's parsed and resolved form and not the text they
  // passed in.
  return get(url, CURLUPART_URL);
}

lib::Result<std::string> parse_collection(CURLU* url, std::string_view text) {
  const std::string_view trimmed = trim(text);
  if (trimmed.empty()) return lib::AppError::Other{"WebDAV URL is empty"};
  std::string collection(trimmed);
  if (!collection.ends_with('/')) collection += '/';
  auto parsed = set_and_get(url, collection);
  if (!parsed) return parsed;
  auto scheme = get(url, CURLUPART_SCHEME);
  if (!scheme) return scheme;
  if (scheme.value() != "http" && scheme.value() != "https") {
    return lib::AppError::Other{"WebDAV URL must start with http:// or https://"};
  }
  return parsed;
}

}  // namespace

lib::Result<std::string> collection_url(std::string_view url) {
  const UrlHandle handle(curl_url());
  if (!handle) return lib::AppError::Other{"invalid WebDAV URL: out of memory"};
  return parse_collection(handle.get(), url);
}

lib::Result<std::string> member_url(std::string_view url, std::string_view name) {
  const UrlHandle handle(curl_url());
  if (!handle) return lib::AppError::Other{"invalid WebDAV URL: out of memory"};
  auto collection = parse_collection(handle.get(), url);
  if (!collection) return collection;
  return set_and_get(handle.get(), std::string(name));
}

lib::Result<std::string> document_url(std::string_view url) { return member_url(url, kDocumentName); }

}  // namespace webdav
