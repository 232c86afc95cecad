// Feeds arbitrary bytes through the stream twice, whole and cut into calls at
// a step taken from the input, and traps when the two runs dispatch anything
// differently: the feed must not depend on call or chunk boundaries.
#include <cstddef>
#include <cstdint>

#include "osc/command.h"
#include "stream/stream.h"

namespace {

// Folds every dispatched call and its arguments into one digest.
class DigestHandler {
 public:
  void print(uint32_t cp) { mix(1, cp); }
  void execute(uint8_t byte) { mix(2, byte); }
  void csiDispatch(const tvt::Parser::Csi& csi) {
    mix(3, csi.final);
    for (uint8_t b : csi.intermediates) mix(4, b);
    for (uint16_t p : csi.params) mix(5, p);
    mix(6, csi.params_sep.mask);
  }
  void escDispatch(const tvt::Parser::Esc& esc) {
    mix(7, esc.final);
    for (uint8_t b : esc.intermediates) mix(8, b);
  }
  void oscDispatch(const tvt::osc::Command& command) { mix(9, static_cast<uint64_t>(command.tag())); }
  void apcStart() { mix(10, 0); }
  void apcPut(std::span<const uint8_t> bytes) {
    for (uint8_t b : bytes) mix(11, b);
  }
  void apcEnd() { mix(12, 0); }

  uint64_t digest() const { return digest_; }

 private:
  void mix(uint64_t kind, uint64_t value) {
    digest_ = (digest_ ^ (kind << 32 | value)) * 0x100000001B3ull;
  }
  uint64_t digest_ = 0xCBF29CE484222325ull;
};

uint64_t feedWhole(const uint8_t* data, size_t size) {
  tvt::Stream stream;
  DigestHandler handler;
  stream.feed(handler, {data, size});
  return handler.digest();
}

uint64_t feedCut(const uint8_t* data, size_t size, size_t step) {
  tvt::Stream stream;
  DigestHandler handler;
  for (size_t at = 0; at < size; at += step) {
    stream.feed(handler, {data + at, size - at < step ? size - at : step});
  }
  return handler.digest();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t step = 1 + data[0] % 64;
  if (feedWhole(data + 1, size - 1) != feedCut(data + 1, size - 1, step)) __builtin_trap();
  return 0;
}
