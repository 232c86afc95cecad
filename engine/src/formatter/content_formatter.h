// The text of a range of a screen's rows, page by page and row by row, with
// style runs in VT and HTML and links in HTML. Blank cells and blank rows
// are counted and written only when text follows them, so trailing blanks,
// trailing blank rows and the final line break never appear.
#pragma once

#include "formatter/format.h"
#include "formatter/sink.h"
#include "page/pin.h"

namespace tvt::formatter {

struct ContentOptions {
  Format format = Format::Plain;
  bool unwrap = false;  // join soft-wrapped rows
  bool trim = false;    // plain text: U+0020 cells count as blank
};

// From the top-left to the bottom-right corner, both inclusive: by row and
// column, or as a block when rectangle is set.
struct ContentRange {
  Pin top_left;
  Pin bottom_right;
  bool rectangle = false;
};

Expected<void, FormatError> writeContent(Sink& sink, const ContentOptions& options, const ContentRange& range);

}  // namespace tvt::formatter
