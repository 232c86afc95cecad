// Graphics command strings from program output: parse them and load what a
// direct transmission carries. Media that reach the file system stay off.
#include <cstddef>
#include <cstdint>

#include "kitty/apc_handler.h"
#include "kitty/loading_image.h"

namespace {
tvt::kitty::TransmitTime zeroTime(void*) { return {}; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tvt::Allocator allocator;
  tvt::apc::Handler handler(allocator);
  handler.max_bytes = 1 << 20;
  handler.start();
  handler.feed({data, size});
  auto command = handler.end();
  if (!command) return 0;
  if (command->action == tvt::kitty::Action::Transmit || command->action == tvt::kitty::Action::TransmitAndDisplay) {
    auto loading = tvt::kitty::LoadingImage::init(allocator, *command, {0, 1 << 22});
    if (loading) {
      auto image = loading.value().complete(allocator, tvt::kitty::Clock{&zeroTime, nullptr});
      if (image) allocator.free(image->data, image->data_len, 0);
      loading.value().freeData(allocator);
    }
  }
  tvt::kitty::freeCommandData(allocator, *command);
  return 0;
}
