// The formatter's four entry points.
#include <iterator>

#include "formatter/terminal_formatter.h"
#include "terminal/terminal_handle.h"
#include "tvt/formatter.h"

// The allocator is kept with the formatter because tvt_formatter_free is given only the pointer.
struct TvtFormatter {
  tvt::formatter::TerminalFormatter formatter;
  tvt::Allocator allocator;
};

namespace {

using tvt::FormatError;
using tvt::formatter::FormatterExtras;
using tvt::formatter::FormatterSelection;

// Packs the separate booleans into one bit set, with each flag's place in the array as its bit
// number.
FormatterExtras extrasOf(const TvtFormatterTerminalExtra& e) {
  const TvtFormatterScreenExtra& s = e.screen;
  // The order here must match the bit numbering of FormatterExtras: palette is bit 0, cursor bit 6
  // and charsets bit 11, so palette with cursor gives 1 + 64 = 65.
  const bool flags[] = {e.palette, e.modes,  e.scrolling_region, e.tabstops,      e.pwd,      e.keyboard,
                        s.cursor,  s.style, s.hyperlink,        s.protection, s.kitty_keyboard, s.charsets};
  FormatterExtras extras;
  for (unsigned bit = 0; bit < std::size(flags); ++bit) {
    // The shift binds tighter than the OR, and the cast narrows the promoted result back to 16
    // bits.
    if (flags[bit]) extras.bits = static_cast<uint16_t>(extras.bits | 1u << bit);
  }
  return extras;
}

// The value comes from C and is later cast straight to tvt::Format, so numbers outside the three
// known formats must be stopped first.
bool knownFormat(TvtFormatterFormat emit) {
  return emit == TVT_FORMATTER_FORMAT_PLAIN || emit == TVT_FORMATTER_FORMAT_VT || emit == TVT_FORMATTER_FORMAT_HTML;
}

// Captures both ends against the terminal at creation, so the formatter does not keep the caller's
// TvtSelection record.
FormatterSelection selectionOf(const tvt::Terminal& terminal, const TvtSelection& s) {
  auto* start = static_cast<tvt::PageNode*>(s.start.node);
  auto* end = static_cast<tvt::PageNode*>(s.end.node);
  return {FormatterSelection::capture(terminal, start, s.start.x, s.start.y),
          FormatterSelection::capture(terminal, end, s.end.x, s.end.y), s.rectangle};
}

TvtResult resultOf(FormatError error) {
  switch (error) {
    case FormatError::OutOfSpace: return TVT_OUT_OF_SPACE;
    case FormatError::OutOfMemory: return TVT_OUT_OF_MEMORY;
    case FormatError::InvalidSelection: return TVT_INVALID_VALUE;
  }
  return TVT_INVALID_VALUE;
}

}  // namespace

TVT_API TvtResult tvt_formatter_terminal_new(const TvtAllocator* allocator, TvtFormatter** out, TvtTerminal* terminal,
                                             TvtFormatterTerminalOptions options) {
  *out = nullptr;
  // The out-pointer has already been cleared, so a refusal from here on leaves the caller with
  // null.
  if (!terminal || !knownFormat(options.emit)) return TVT_INVALID_VALUE;
  const TvtSelection* selection = options.selection;
  // A selection is optional, but one that is given needs a page at both ends.
  if (selection && (!selection->start.node || !selection->end.node)) return TVT_INVALID_VALUE;
  const tvt::Allocator alloc(allocator);
  TvtFormatter* formatter = alloc.create<TvtFormatter>();
  if (!formatter) return TVT_OUT_OF_MEMORY;
  formatter->allocator = alloc;
  tvt::formatter::TerminalFormatter& f = formatter->formatter;
  // Only the address is kept, so the terminal must outlive the formatter, and each format call
  // reads it as it then is.
  f.terminal = &tvt::TerminalHandle::from(terminal)->terminal();
  // The cast relies on the public format constants and tvt::Format sharing the same numbers.
  f.content = {static_cast<tvt::Format>(options.emit), options.unwrap, options.trim};
  f.extras = extrasOf(options.extra);
  if (selection) f.selection = selectionOf(*f.terminal, *selection);
  *out = formatter;
  return TVT_SUCCESS;
}

// A first pass into the caller's buffer; when that fails for want of space,
// a second pass that only counts gives the length needed.
TVT_API TvtResult tvt_formatter_format_buf(const TvtFormatter* formatter, uint8_t* buf, size_t capacity,
                                           size_t* out_len) {
  if (!formatter) return TVT_INVALID_VALUE;
  tvt::BufferSink sink(buf, capacity);
  const auto written = formatter->formatter.format(sink);
  if (written) {
    *out_len = sink.length();
    return TVT_SUCCESS;
  }
  // Only a lack of space is worth a second pass; other errors are returned with out_len unwritten.
  if (written.error() != FormatError::OutOfSpace) return resultOf(written.error());
  tvt::CountingSink counter;
  // The counting pass can fail by itself, and then its error replaces the out-of-space result. If
  // it succeeds, a 10-byte buffer for 25 bytes of output yields out_len 25 with TVT_OUT_OF_SPACE.
  const auto counted = formatter->formatter.format(counter);
  if (!counted) return resultOf(counted.error());
  *out_len = counter.length() + counter.counted();
  return TVT_OUT_OF_SPACE;
}

TVT_API TvtResult tvt_formatter_format_alloc(const TvtFormatter* formatter, const TvtAllocator* allocator,
                                             uint8_t** out, size_t* out_len) {
  if (!formatter) return TVT_INVALID_VALUE;
  // The output comes from the allocator passed to this call, which may differ from the formatter's
  // own.
  tvt::GrowingSink sink{tvt::Allocator(allocator)};
  if (const auto written = formatter->formatter.format(sink); !written) return resultOf(written.error());
  // The out-pointers are set only once the sink has given up its buffer, so a failure leaves both
  // untouched.
  const auto output = sink.take();
  if (!output) return resultOf(output.error());
  *out = output->ptr;
  *out_len = output->len;
  return TVT_SUCCESS;
}

TVT_API void tvt_formatter_free(TvtFormatter* formatter) {
  if (!formatter) return;
  // The allocator is copied out first because destroying the formatter ends the life of the member
  // it is stored in.
  const tvt::Allocator alloc = formatter->allocator;
  alloc.destroy(formatter);
}
