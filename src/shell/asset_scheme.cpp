/*
 * Answers the page's requests from embedded assets through a custom WebKit scheme. Each request
 * passes the origin check, the asset lookup and the fetching of its bytes, and a failure at any of
 * these ends it with an error. Served pages carry a policy built for their own path. The handler's
 * state belongs to the web context, while the AppContext it points to belongs to the caller.
 */
#include "shell/asset_scheme.h"

#include <libsoup/soup.h>

#include "shell/served_assets.h"

namespace shell {
namespace {

// What the scheme's handler needs; its requests come on the main thread.
struct SchemeState {
  // Not owned: the AppContext must outlive the scheme's registration.
  const AppContext* context;
  ServedAssets served;
};

// Finishes the request, so the caller must return right after it. WebKit does not take over the
// error, which is freed here.
void fail_request(WebKitURISchemeRequest* request, const std::string& text) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, text.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto* state = static_cast<const SchemeState*>(data);
  const AppContext* context = state->context;
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  if (!is_app_uri(uri)) {
    fail_request(request, "no such page: " + uri);
    return;
  }
  std::string path = webkit_uri_scheme_request_get_path(request);
  // The bare origin serves the index page; the lookup and the script hashes below both use this
  // rewritten path.
  if (path.empty() || path == "/") path = "/index.html";
  const EmbeddedAsset* asset = context->assets.find(path);
  if (!asset) {
    fail_request(request, "asset not found: " + path);
    return;
  }
  // The reference returned here is released at the end of this function; the stream keeps its own
  // for as long as WebKit reads.
  GBytes* gbytes = state->served.bytes_of(*asset);
  if (!gbytes) {
    fail_request(request, "embedded asset is damaged: " + path);
    return;
  }
  GInputStream* stream = g_memory_input_stream_new_from_bytes(gbytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, g_bytes_get_size(gbytes));
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response, asset->mime);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // Hashes are looked up by path, so one page's inline scripts are not permitted on another.
  const std::string policy = context->security.header_for(context->assets.script_hashes(path));
  soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  soup_message_headers_append(headers, "Content-Type", asset->mime);
  // The response takes ownership of the headers, which is why they are not released below with the
  // other objects.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(gbytes);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* web, const AppContext& context) {
  const std::string scheme(kAppScheme);
  // The state is freed by the callback when WebKit drops the handler.
  webkit_web_context_register_uri_scheme(web, scheme.c_str(), serve,
                                         new SchemeState{&context, ServedAssets(context.assets.all())},
                                         [](gpointer state) { delete static_cast<SchemeState*>(state); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

std::string page_uri(std::string_view page) {
  std::string uri(kAppOrigin);
  // "index.html" and "/index.html" give the same address.
  if (!page.starts_with('/')) uri += '/';
  uri.append(page);
  return uri;
}

// A matching prefix is not enough: the origin must end there or be followed by '/', '?' or '#', so
// a longer host name that merely begins with it is refused.
bool is_app_uri(std::string_view uri) {
  return uri.starts_with(kAppOrigin) &&
         (uri.size() == kAppOrigin.size() || uri[kAppOrigin.size()] == '/' ||
          uri[kAppOrigin.size()] == '?' || uri[kAppOrigin.size()] == '#');
}

}  // namespace shell
