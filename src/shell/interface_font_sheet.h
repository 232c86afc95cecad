#pragma once
// The page's interface font stack (--font-sans, written once in its
// stylesheet) handed to each web view cut down to the families this machine
// has, as a user style sheet in place before the page's first style pass.
#include <webkit2/webkit2.h>

#include <future>
#include <optional>
#include <string>
#include <string_view>

#include "shell/embedded_assets.h"

namespace shell {

// The value the stylesheet gives --font-sans, or nothing when it sets none.
std::optional<std::string_view> font_sans_in(std::string_view stylesheet);

class InterfaceFontSheet {
 public:
  // Starts the check on a thread of its own: fontconfig's first use in the
  // process reads its whole configuration, which the first window should
  // not wait for. `assets` must outlive this object.
  explicit InterfaceFontSheet(const AssetBox& assets);

  // Adds the sheet to `content` when some family of the page's stack is
  // not installed. Waits for the check, at most a few seconds: past that the
  // page keeps its own stack. Main thread only.
  void add_to(WebKitUserContentManager* content) const;

 private:
  std::shared_future<std::optional<std::string>> pruned_;
};

}  // namespace shell
