#pragma once
// The page's interface font stack (--font-sans, written once in its
// stylesheet) handed to each web view cut down to the families this machine
// has, as a user style sheet in place before the page's first style pass.
#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <string_view>

#include "shell/embedded_assets.h"

namespace shell {

// The value the stylesheet gives --font-sans, or nothing when it sets none.
std::optional<std::string_view> font_sans_in(std::string_view stylesheet);

// The user style sheet that sets --font-sans to `pruned`.
std::string font_sans_sheet(std::string_view pruned);

// Adds the sheet to `content` when some family of the page's stack is not
// installed; the check runs once per process. Main thread only.
void add_interface_font_sheet(WebKitUserContentManager* content, const AssetBox& assets);

}  // namespace shell
