// Feeds arbitrary bytes to the OSC parser as a sequence of OSC strings and
// touches every command it yields, including its log form.
#include <cstddef>
#include <cstdint>

#include "osc/parser.h"
#include "sys/log.h"
#include "tvt/sys.h"

namespace {

void discard(void*, uint32_t, const uint8_t*, size_t, const uint8_t*, size_t) {}

// The first byte of each string picks its terminator; 0x00 ends a string.
void run(tvt::osc::Parser& parser, const uint8_t* data, size_t size) {
  parser.reset();
  for (size_t i = 0; i < size; ++i) {
    if (data[i] != 0x00) {
      parser.next(data[i]);
      continue;
    }
    const uint8_t terminator = i + 1 < size ? data[i + 1] : 0x07;
    if (tvt::osc::Command* command = parser.end(terminator)) {
      tvt::log::Line line(tvt::log::Level::Debug, "fuzz");
      command->format(line);
    }
    parser.reset();
  }
  parser.end(std::nullopt);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool installed = [] {
    tvt_sys_set(TVT_SYS_OPT_LOG, reinterpret_cast<const void*>(&discard));
    return true;
  }();
  (void)installed;
  tvt::osc::Parser with_allocator(&tvt::defaultAllocator());
  run(with_allocator, data, size);
  tvt::osc::Parser without_allocator;
  run(without_allocator, data, size);
  return 0;
}
