#pragma once
// The tolmo:// scheme: a secure, CORS-enabled origin serving the embedded
// page, with the content security policy on every response.
#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "shell/app_context.h"

namespace shell {

inline constexpr std::string_view kAppScheme = "tolmo";
inline constexpr std::string_view kAppOrigin = "tolmo://localhost";

void register_asset_scheme(WebKitWebContext* web, const AppContext& context);

// The address of an app-relative page path ("index.html").
std::string page_uri(std::string_view page);

// True for addresses on the page's own origin.
bool is_app_uri(std::string_view uri);

}  // namespace shell
