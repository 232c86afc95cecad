// C entry points of the standalone OSC parser.
#include "osc/parser.h"
#include "sys/allocator.h"
#include "tvt/osc.h"

// The handle keeps the allocator it was made with, for the parser's buffers
// and for its own release.
struct TvtOscParser {
  explicit TvtOscParser(const tvt::Allocator& alloc) : allocator(alloc), parser(&alloc.record()) {}

  // Declared before parser, so it is constructed first and destroyed last.
  tvt::Allocator allocator;
  tvt::osc::Parser parser;
};

namespace {

const tvt::osc::Command* commandOf(const TvtOscCommand* command) {
  return reinterpret_cast<const tvt::osc::Command*>(command);
}

}  // namespace

extern "C" TVT_API TvtResult tvt_osc_new(const TvtAllocator* allocator, TvtOscParser** out) {
  const tvt::Allocator alloc(allocator);
  // alloc serves twice: it provides the memory for the handle and is the constructor argument that
  // the handle stores.
  TvtOscParser* parser = alloc.create<TvtOscParser>(alloc);
  if (!parser) return TVT_OUT_OF_MEMORY;
  *out = parser;
  return TVT_SUCCESS;
}

extern "C" TVT_API void tvt_osc_free(TvtOscParser* parser) {
  if (!parser) return;
  // Copied out first, because destroying the parser also ends the life of the member.
  const tvt::Allocator alloc = parser->allocator;
  alloc.destroy(parser);
}

extern "C" TVT_API void tvt_osc_reset(TvtOscParser* parser) { parser->parser.reset(); }

extern "C" TVT_API void tvt_osc_next(TvtOscParser* parser, uint8_t byte) {
  parser->parser.next(byte);
}

extern "C" TVT_API TvtOscCommand* tvt_osc_end(TvtOscParser* parser, uint8_t terminator) {
  // The same pointer under an opaque type; commandOf casts it back for the query calls below.
  return reinterpret_cast<TvtOscCommand*>(parser->parser.end(terminator));
}

extern "C" TVT_API TvtOscCommandType tvt_osc_command_type(const TvtOscCommand* command) {
  if (!command) return TVT_OSC_COMMAND_INVALID;
  // The cast needs the parser's tag values to equal the TvtOscCommandType numbers, so the two
  // enums must change together.
  return static_cast<TvtOscCommandType>(commandOf(command)->tag());
}

extern "C" TVT_API bool tvt_osc_command_data(const TvtOscCommand* command, TvtOscCommandData key,
                                             void* out) {
  // The window title is the one key answered; for other keys the result is false and out stays
  // unwritten.
  if (!command || key != TVT_OSC_DATA_WINDOW_TITLE) return false;
  const auto* title = commandOf(command)->get<tvt::osc::ChangeWindowTitle>();
  if (!title) return false;
  *static_cast<const char**>(out) = title->title.data();
  return true;
}
