/*
 * Measures the parser at two depths. decodeChunk runs only the UTF-8 decoder over at most one
 * stream chunk, while feed sends up to 1 MiB through a whole Stream into a handler that discards
 * what it gets. Both build their input before timing starts and report input bytes per second.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "osc/command.h"
#include "simd/utf8.h"
#include "stream/stream.h"

namespace {

// Appends whole copies only, so no character or escape sequence is cut at the end and the result
// can fall short of size: the 56-byte kAscii fills 1,048,544 of 1,048,576 bytes. An empty piece
// would loop forever.
std::string repeatTo(const std::string& piece, size_t size) {
  std::string out;
  while (out.size() + piece.size() <= size) out += piece;
  return out;
}

const std::string kAscii = "The quick brown fox jumps over the lazy dog 0123456789\r\n";
const std::string kCjk = "\xe4\xb8\xad\xe6\x96\x87\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xed\x95\x9c\xea\xb5\xad\xec\x96\xb4 ";
const std::string kEmoji = "ok \xf0\x9f\x98\x80\xf0\x9f\x8e\x89 caf\xc3\xa9 ";
const std::string kColourListing =
    "\x1b[0m\x1b[01;34mdirectory\x1b[0m  \x1b[01;32mscript.sh\x1b[0m  plain.txt  "
    "\x1b[38;2;255;128;0mtruecolour\x1b[0m\r\n";
const std::string kCursorUpdates = "\x1b[12;40H\x1b[7mstatus 42%\x1b[27m\x1b[K\x1b[1;1H";

void decodeChunk(benchmark::State& state, const std::string& piece) {
  const std::string input = repeatTo(piece, tvt::Stream::kChunkSize);
  // One slot per input byte is enough, since UTF-8 spends at least one byte on each code point.
  std::vector<uint32_t> out(input.size());
  for (auto _ : state) {
    const auto r = tvt::simd::utf8DecodeUntilControlSeq(
        reinterpret_cast<const uint8_t*>(input.data()), input.size(), out.data());
    benchmark::DoNotOptimize(r);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}

// print and csiDispatch mark their values as used, so the compiler cannot discard the work that
// produced them.
struct NullHandler {
  void print(uint32_t cp) { benchmark::DoNotOptimize(cp); }
  void execute(uint8_t) {}
  void csiDispatch(const tvt::Parser::Csi& csi) { benchmark::DoNotOptimize(csi.final); }
  void escDispatch(const tvt::Parser::Esc&) {}
  void oscDispatch(const tvt::osc::Command&) {}
  void apcStart() {}
  void apcPut(std::span<const uint8_t>) {}
  void apcEnd() {}
};

void feed(benchmark::State& state, const std::string& piece) {
  const std::string input = repeatTo(piece, 1 << 20);
  // The stream keeps its state between iterations; each input ends on a complete sequence, so
  // every pass starts alike.
  tvt::Stream stream;
  NullHandler handler;
  for (auto _ : state) {
    stream.feed(handler, {reinterpret_cast<const uint8_t*>(input.data()), input.size()});
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}

}  // namespace

BENCHMARK_CAPTURE(decodeChunk, ascii, kAscii);
BENCHMARK_CAPTURE(decodeChunk, cjk, kCjk);
BENCHMARK_CAPTURE(decodeChunk, emoji_mixed, kEmoji);
BENCHMARK_CAPTURE(feed, ascii_lines, kAscii);
BENCHMARK_CAPTURE(feed, colour_listing, kColourListing);
BENCHMARK_CAPTURE(feed, cjk, kCjk);
BENCHMARK_CAPTURE(feed, cursor_updates, kCursorUpdates);
