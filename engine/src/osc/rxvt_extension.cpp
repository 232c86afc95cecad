// OSC 777: rxvt extensions, of which only "notify;title;body" is known.
#include "osc/build_input.h"
#include "sys/log.h"

namespace tvt::osc {
namespace {

constexpr std::string_view kScope = "osc_rxvt_extension";
constexpr std::string_view kNotify = "notify";

void logMissingTitle() { log::warn(kScope, "rxvt notify extension is missing the title"); }

}  // namespace

Built buildRxvtExtension(BuildInput& in) {
  if (!in.takeText()) return Built::rejected;
  const std::string_view payload = in.bytes();
  const size_t name_end = payload.find(';');
  if (name_end == std::string_view::npos) {
    // A bare "notify" lacks its title as much as "notify;" does.
    if (payload == kNotify) logMissingTitle();
    // A bare name other than "notify" is rejected without a log line.
    return Built::rejected;
  }
  const std::string_view name = payload.substr(0, name_end);
  if (name != kNotify) {
    log::warn(kScope, "unknown rxvt extension: ", name);
    return Built::rejected;
  }
  const size_t title_start = name_end + 1;
  const size_t title_end = payload.find(';', title_start);
  // "notify;Done" stops here: the second ";" is required even when the body is empty, as in
  // "notify;Done;".
  if (title_end == std::string_view::npos) {
    logMissingTitle();
    return Built::rejected;
  }
  // This replaces the ";" after the title, a byte neither view includes. The body is all that
  // follows, so "notify;a;b;c" has title "a" and body "b;c".
  in.data()[title_end] = '\0';
  in.command.payload = ShowDesktopNotification{
      payload.substr(title_start, title_end - title_start), payload.substr(title_end + 1)};
  return Built::command;
}

}  // namespace tvt::osc
