/*
 * Routes a parsed graphics command to the handler for its action and decides whether the program
 * hears the answer. Queries and deletions are handled here, while transmitting and displaying go
 * to their own functions. Each path yields a Response, which shouldSend then weighs against the
 * quiet level in force.
 */
#include "terminal/kitty_graphics_execute.h"

#include "kitty/image_storage.h"
#include "kitty/loading_image.h"
#include "terminal/kitty_graphics_display.h"
#include "terminal/kitty_graphics_transmit.h"
#include "terminal/terminal.h"

namespace tvt::kitty {

namespace {

// Whether the image could be loaded; nothing loaded is kept.
Response query(Terminal& terminal, const Command& command) {
  const Transmission& t = command.transmission;
  if (t.image_id == 0) return {"EINVAL: image ID required"};
  Screen& screen = terminal.screen();
  ImageStorage& storage = screen.images();
  auto loading = LoadingImage::init(screen.allocator(), command, {storage.media, storage.totalLimit()});
  if (!loading) return {messageFor(loading.error()), t.image_id, t.image_number, t.placement_id};
  // The loading image is never handed to storage, so its buffers must be released here.
  loading.value().freeData(screen.allocator());
  return {kOk, t.image_id, t.image_number, t.placement_id};
}

// Deletes relative to the cursor's cell and the cell geometry; the answer is a plain OK without
// ids.
Response deleteSelected(Terminal& terminal, const DeleteCommand& selector) {
  Screen& screen = terminal.screen();
  const DeleteTarget target{screen.pages(), terminal.cellGeometry(), screen.cursor().page_pin->pin()};
  screen.images().deleteSelected(target, selector);
  return {kOk};
}

}  // namespace

std::optional<Response> execute(Terminal& terminal, const Command& command, const Clock& clock) {
  // With images disabled no action runs, not even a query or a deletion.
  if (!terminal.screen().images().enabled()) return std::nullopt;
  Response response;
  uint8_t quiet = command.quiet;
  switch (command.action) {
    case Action::Query: response = query(terminal, command); break;
    case Action::Transmit:
    case Action::TransmitAndDisplay: {
      const TransmitAnswer answer = transmit(terminal, command, clock);
      response = answer.response;
      // A later chunk may carry quiet 0 while its transfer began with another level, so the
      // transfer's level replaces the command's own.
      quiet = answer.quiet;
      break;
    }
    case Action::Display: response = display(terminal, command.display); break;
    case Action::Delete: response = deleteSelected(terminal, command.del); break;
    case Action::AnimationFrame:
    case Action::AnimationControl:
    case Action::AnimationCompose: response = {"ERROR: unimplemented action"}; break;
  }
  if (!shouldSend(response, quiet)) return std::nullopt;
  return response;
}

}  // namespace tvt::kitty
