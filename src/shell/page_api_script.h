#pragma once
// The page-side API injected at document start of every window's page:
// window.__TOLMO__ with label, invoke, listen, unlisten and the OS type,
// and the drag-region attribute "data-tolmo-drag-region".
#include <string>
#include <string_view>

namespace shell {

std::string page_api_script(std::string_view window_label);

}  // namespace shell
