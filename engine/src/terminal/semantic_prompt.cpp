// OSC 133 marks applied to the terminal: fresh lines, the row marks, the
// cursor's semantic content and the options a shell announces.
#include "terminal/semantic_prompt.h"

#include "terminal/terminal.h"

namespace tvt {

namespace {

// Both views point into the options string, so an item must not outlive it. has_value tells a bare
// "cl" from "cl=", whose value is present but empty.
struct Item {
  std::string_view key;
  std::string_view value;
  bool has_value;
};

// Calls visit on each ";"-separated item until it returns false.
template <typename Visit>
void forEachItem(std::string_view options, Visit visit) {
  // Each pass cuts one item off the front: "k=i;cl=m" gives "k=i", then "cl=m". A trailing ";"
  // adds no empty item, while a leading one does.
  while (!options.empty()) {
    const size_t end = options.find(';');
    const std::string_view item = options.substr(0, end);
    options = end == std::string_view::npos ? std::string_view{} : options.substr(end + 1);
    const size_t eq = item.find('=');
    const Item parsed = eq == std::string_view::npos ? Item{item, {}, false}
                                                     : Item{item.substr(0, eq), item.substr(eq + 1), true};
    if (!visit(item, parsed)) return;
  }
}

// The first item with key that has a value, if any.
std::optional<std::string_view> firstValue(std::string_view options, std::string_view key) {
  std::optional<std::string_view> found;
  forEachItem(options, [&](std::string_view, const Item& item) {
    // Returning true skips an item that has no value and goes on, so "cl;cl=m" still finds "m".
    if (!item.has_value || item.key != key) return true;
    found = item.value;
    return false;
  });
  return found;
}

std::optional<ClickMode> clickModeOf(std::string_view value) {
  if (value == "line") return ClickMode::Line;
  if (value == "m") return ClickMode::M;
  if (value == "v") return ClickMode::V;
  if (value == "w") return ClickMode::W;
  return std::nullopt;
}

}  // namespace

std::optional<PromptKind> semantic_prompt::parseOptions(std::string_view options) {
  std::optional<PromptKind> kind;
  forEachItem(options, [&](std::string_view whole, const Item& item) {
    if (item.key != "k") return true;
    // Three characters in all means "k=" and one letter. Any other "k" item, or an unknown letter,
    // leaves kind empty, and the search still ends there: "k=x;k=s" gives no kind.
    if (whole.size() == 3) {
      if (item.value == "i") kind = PromptKind::Initial;
      if (item.value == "r") kind = PromptKind::Right;
      if (item.value == "c") kind = PromptKind::Continuation;
      if (item.value == "s") kind = PromptKind::Secondary;
    }
    return false;
  });
  return kind;
}

Expected<void, TerminalError> Terminal::freshLine() {
  Cursor& cursor = screen().cursor();
  // A cursor left of the region's margin is measured against column 0, any other against the
  // margin. With the margin at 5, a cursor at column 3 goes on to a new line and one at 5 stays
  // put.
  const uint16_t left_limit = cursor.x < scrolling_region.left ? 0 : scrolling_region.left;
  if (cursor.x == left_limit) return {};
  carriageReturn();
  return index();
}

void Terminal::promptStart(std::string_view options) {
  Screen& s = screen();
  Cursor& cursor = s.cursor();
  const PromptKind kind = semantic_prompt::parseOptions(options).value_or(PromptKind::Initial);
  s.semantic_prompt.seen = true;
  cursor.semantic_content = SemanticContent::Prompt;
  cursor.semantic_clear = false;
  // Only these two kinds mark the row as a continuation; Right, like Initial, marks it as a
  // prompt.
  const bool continuation = kind == PromptKind::Continuation || kind == PromptKind::Secondary;
  cursor.page_row->setSemanticPrompt(continuation ? SemanticPrompt::PromptContinuation : SemanticPrompt::Prompt);
}

void Terminal::scanPromptOptions(std::string_view options) {
  if (const auto redraw = firstValue(options, "redraw")) {
    if (*redraw == "1") flags.setShellRedraw(ShellRedraw::All);
    if (*redraw == "0") flags.setShellRedraw(ShellRedraw::None);
    if (*redraw == "last") flags.setShellRedraw(ShellRedraw::LastLine);
  }
  SemanticPromptState& state = screen().semantic_prompt;
  // "click_events=1" takes precedence over "cl"; with any other value the "cl" item is still
  // consulted.
  if (firstValue(options, "click_events") == "1") {
    state.click = ClickMode::ClickEvents;
    return;
  }
  if (const auto cl = firstValue(options, "cl")) {
    if (const auto mode = clickModeOf(*cl)) state.click = *mode;
  }
}

Expected<void, TerminalError> Terminal::semanticPrompt(osc::SemanticPromptAction action, std::string_view options) {
  using Action = osc::SemanticPromptAction;
  Cursor& cursor = screen().cursor();
  switch (action) {
    case Action::fresh_line:
      return freshLine();
    case Action::fresh_line_new_prompt:
    case Action::new_command:
      // The fresh line comes first because it may move the cursor to another row, and promptStart
      // marks the row the cursor is on. If it fails, no mark or option is applied.
      if (auto fresh = freshLine(); !fresh) return fresh;
      promptStart(options);
      if (!options.empty()) scanPromptOptions(options);
      return {};
    case Action::prompt_start:
      promptStart(options);
      return {};
    case Action::end_prompt_start_input:
    case Action::end_prompt_start_input_terminate_eol:
      cursor.semantic_content = SemanticContent::Input;
      cursor.semantic_clear = action == Action::end_prompt_start_input_terminate_eol;
      return {};
    case Action::end_input_start_output:
      cursor.semantic_content = SemanticContent::Output;
      cursor.semantic_clear = false;
      // Only a row where output starts at column 0 loses its prompt mark; further right, the row
      // may still hold prompt or input.
      if (cursor.x == 0) cursor.page_row->setSemanticPrompt(SemanticPrompt::None);
      return {};
    case Action::end_command:
      cursor.semantic_content = SemanticContent::Output;
      cursor.semantic_clear = false;
      return {};
  }
  return {};
}

}  // namespace tvt
