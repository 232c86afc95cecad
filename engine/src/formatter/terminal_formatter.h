// A terminal's active screen as plain text, VT or HTML, with the extras the
// formatter was made with. Each call reads the terminal as it is then and
// changes nothing.
#pragma once

#include <optional>

#include "formatter/content_formatter.h"
#include "formatter/formatter_extras.h"
#include "formatter/formatter_selection.h"
#include "formatter/sink.h"
#include "terminal/terminal.h"

namespace tvt::formatter {

struct TerminalFormatter {
  const Terminal* terminal = nullptr;
  ContentOptions content;
  FormatterExtras extras;
  std::optional<FormatterSelection> selection;  // none: the whole screen store

  // In VT: palette, modes, content, the cursor's pen, hyperlink, protection,
  // kitty keyboard flags and charsets, tab stops, margins, keyboard, pwd,
  // and last the cursor position, since tab stops and margins move the
  // cursor. HTML adds only the palette; plain text is the content alone.
  Expected<void, FormatError> format(Sink& sink) const;

 private:
  Expected<void, FormatError> writeScreen(Sink& sink, const ContentRange& range) const;
  Expected<void, FormatError> writeTerminalState(Sink& sink) const;
  Expected<void, FormatError> writeCursor(Sink& sink) const;
  std::optional<ContentRange> range() const;
};

}  // namespace tvt::formatter
