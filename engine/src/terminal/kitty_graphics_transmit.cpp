/*
 * Takes image data from a single command or a series of chunks to a stored and perhaps displayed
 * image. transmit continues the transfer left open in the active screen's storage, or starts one
 * when there is none. Both routes end in finish once no more chunks are due. Until then the
 * storage holds the loading image, and intermediate chunks get an OK without ids.
 */
#include "terminal/kitty_graphics_transmit.h"

#include "kitty/image_storage.h"
#include "kitty/loading_image.h"
#include "terminal/kitty_graphics_display.h"
#include "terminal/terminal.h"

namespace tvt::kitty {

namespace {

// The answer carries the image's final ids; an image that was given no id
// or number by the program gets no answer at all.
Response answerFor(const LoadingImage& loading, std::string_view message) {
  if (loading.image.implicit_id) return {message};
  return {message, loading.image.id, loading.image.number, loading.placement_id};
}

// Completes the loaded data into an image, stores it and shows it when the
// first command asked for that. The loading image's buffers are freed.
Response finish(Terminal& terminal, LoadingImage& loading, const Clock& clock) {
  Screen& screen = terminal.screen();
  const Allocator& allocator = screen.allocator();
  auto image = loading.complete(allocator, clock);
  if (!image) {
    loading.freeData(allocator);
    return answerFor(loading, messageFor(image.error()));
  }
  // Only the data buffers are done with; the ids and the display request in loading are still read
  // below.
  loading.freeData(allocator);
  if (!screen.images().addImage(screen.pages(), *image)) return answerFor(loading, messageFor(LoadError::OutOfMemory));
  if (!loading.display) return answerFor(loading, kOk);
  Display request = *loading.display;
  // The display request may name the image by number or not at all, so it is pointed at the id
  // just stored.
  request.image_id = loading.image.id;
  return answerFor(loading, display(terminal, request).message);
}

// Needs an open transfer; transmit checks for one before calling.
Response continueTransfer(Terminal& terminal, const Command& command, const Clock& clock) {
  ImageStorage& storage = terminal.screen().images();
  LoadingImage& open = *storage.loading();
  if (auto added = open.addData(terminal.screen().allocator(), command.payload()); !added) {
    return answerFor(open, messageFor(added.error()));
  }
  if (command.transmission.more_chunks) return {kOk};
  // Taking the transfer out of storage first lets finish free its buffers and leaves the next
  // command free to start a new one.
  LoadingImage loading = storage.takeLoading();
  return finish(terminal, loading, clock);
}

Response startTransfer(Terminal& terminal, const Command& command, const Clock& clock) {
  ImageStorage& storage = terminal.screen().images();
  const Transmission& t = command.transmission;
  auto started = LoadingImage::init(terminal.screen().allocator(), command, {storage.media, storage.totalLimit()});
  if (!started) return {messageFor(started.error()), t.image_id, t.image_number, t.placement_id};
  LoadingImage& loading = started.value();
  // An image without an id gets a generated one. With number 7 the answer carries that id and 7;
  // with number 0 too the id is implicit and the answer carries none.
  if (t.image_id == 0) {
    loading.image.id = storage.nextImageId();
    loading.image.implicit_id = t.image_number == 0;
  }
  if (!t.more_chunks) return finish(terminal, loading, clock);
  if (!storage.keepLoading(loading)) {
    // Storage did not take the transfer over, so its buffers are still owned here.
    loading.freeData(terminal.screen().allocator());
    return answerFor(loading, messageFor(LoadError::OutOfMemory));
  }
  return {kOk};
}

}  // namespace

TransmitAnswer transmit(Terminal& terminal, const Command& command, const Clock& clock) {
  TransmitAnswer answer;
  answer.quiet = command.quiet;
  LoadingImage* open = terminal.screen().images().loading();
  if (open) {
    // A nonzero level replaces the transfer's for good, while 0 inherits it: a transfer begun with
    // 2 still answers at 2 when its last chunk says 0.
    if (command.quiet != 0) open->quiet = command.quiet;
    answer.quiet = open->quiet;
  }
  const Transmission& t = command.transmission;
  if (t.image_id != 0 && t.image_number != 0) {
    answer.response = {"EINVAL: image ID and number are mutually exclusive"};
  } else if (open) {
    answer.response = continueTransfer(terminal, command, clock);
  } else {
    answer.response = startTransfer(terminal, command, clock);
  }
  return answer;
}

}  // namespace tvt::kitty
