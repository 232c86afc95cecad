// OSC 8: "params;uri" starts a hyperlink, an empty uri ends it. The params
// are ":"-separated key=value pairs of which only "id" is known.
#include "osc/build_input.h"
#include "sys/log.h"

namespace tvt::osc {
namespace {

constexpr std::string_view kScope = "osc_hyperlink";

// Cuts the params in place at every ":" so an id is a NUL-terminated text.
std::optional<std::string_view> idFrom(char* params, size_t len) {
  std::optional<std::string_view> id;
  size_t start = 0;
  while (start <= len) {
    size_t end = start;
    while (end < len && params[end] != ':') ++end;
    if (end < len) params[end] = '\0';
    const std::string_view param(params + start, end - start);
    const size_t eq = param.find('=');
    if (eq == std::string_view::npos) break;
    const std::string_view key = param.substr(0, eq);
    const std::string_view value = param.substr(eq + 1);
    if (key == "id") {
      if (!value.empty()) id = value;
    } else {
      log::warn(kScope, "unknown hyperlink option: '", key, "'");
    }
    start = end + 1;
  }
  return id;
}

}  // namespace

Built buildHyperlink(BuildInput& in) {
  if (!in.takeText()) return Built::rejected;
  const std::string_view payload = in.bytes();
  const size_t semicolon = payload.find(';');
  if (semicolon == std::string_view::npos) return Built::rejected;
  in.data()[semicolon] = '\0';
  const std::string_view uri = payload.substr(semicolon + 1);
  const auto id = idFrom(in.data(), semicolon);
  if (!uri.empty()) {
    in.command.payload = HyperlinkStart{id, uri};
    return Built::command;
  }
  if (id) return Built::rejected;
  in.command.payload = HyperlinkEnd{};
  return Built::command;
}

}  // namespace tvt::osc
