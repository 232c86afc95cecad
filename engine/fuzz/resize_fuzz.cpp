// Prints and erases text, moves the cursor up and resizes a terminal as the
// input says, with autowrap on and off, and traps when a page list or cursor
// check fails, when a reflowing resize changes the text of the logical
// lines, or when narrowing and then widening back does not restore it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "page/page_list.h"
#include "page/page_list_verify.h"
#include "page/page_node.h"
#include "terminal/terminal.h"

namespace {

using tvt::Screen;
using tvt::Terminal;

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  uint8_t next() { return pos_ < size_ ? data_[pos_++] : 0; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// The page checker counts references from cells only, so the cursor's own
// references are taken out while it runs.
void checkScreen(Screen& screen) {
  if (!screen.cursorConsistent()) std::abort();
  const tvt::Cursor& cursor = screen.cursor();
  tvt::Page& page = cursor.page_pin->pin().node->page;
  if (cursor.style_id != 0) page.styles.release(page.memory, cursor.style_id);
  if (cursor.hyperlink_id != 0) page.hyperlink_set.release(page.memory, cursor.hyperlink_id);
  if (tvt::verifyPageList(screen.pages())) std::abort();
  if (cursor.style_id != 0) page.styles.use(page.memory, cursor.style_id);
  if (cursor.hyperlink_id != 0) page.hyperlink_set.use(page.memory, cursor.hyperlink_id);
}

void checkTerminal(Terminal& t) {
  t.screens.forEach([&](Screen& screen) {
    if (screen.pages().cols() != t.cols || screen.pages().rows() != t.rows) std::abort();
    checkScreen(screen);
  });
}

// Rows joined by their wrap flags, as code points; spacer cells left out,
// trailing blanks and trailing empty lines dropped.
std::vector<std::u32string> logicalLines(const tvt::PageList& list) {
  std::vector<std::u32string> lines;
  std::u32string line;
  for (const tvt::PageNode* node = list.first(); node; node = node->next) {
    for (uint16_t y = 0; y < node->page.size.rows; ++y) {
      const tvt::Row& row = node->page.getRow(y);
      for (const tvt::Cell& cell : node->page.getCells(row)) {
        if (cell.wide() == tvt::Wide::SpacerTail || cell.wide() == tvt::Wide::SpacerHead) continue;
        line += static_cast<char32_t>(cell.codepoint());
      }
      if (row.wrap()) continue;
      while (!line.empty() && line.back() == 0) line.pop_back();
      lines.push_back(line);
      line.clear();
    }
  }
  if (!line.empty()) lines.push_back(line);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

void print(Terminal& t, Input& in) {
  static constexpr uint32_t kAlphabet[] = {'a', 'b', ' ', 'c', 0x4E2D, 'd', 0xFF21, 'e'};
  const uint8_t count = in.next() % 64;
  for (uint8_t i = 0; i < count; ++i) (void)t.print(kAlphabet[in.next() % 8]);
}

void resize(Terminal& t, Input& in, bool reflow) {
  // Widths of 1 turn wide characters into blanks, so they change the text.
  const uint16_t cols = static_cast<uint16_t>(2 + in.next() % 60);
  const uint16_t rows = static_cast<uint16_t>(1 + in.next() % 20);
  const bool narrow_then_back = reflow && cols < t.cols && in.next() % 2 == 0;
  const uint16_t old_cols = t.cols;
  const std::vector<std::u32string> before = logicalLines(t.screens.get(tvt::ScreenKey::Primary)->pages());
  if (!t.resize(tvt::Allocator(), cols, rows)) std::abort();
  checkTerminal(t);
  const tvt::PageList& primary = t.screens.get(tvt::ScreenKey::Primary)->pages();
  if (reflow && logicalLines(primary) != before) std::abort();
  if (!narrow_then_back) return;
  if (!t.resize(tvt::Allocator(), old_cols, rows)) std::abort();
  checkTerminal(t);
  if (logicalLines(primary) != before) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  Terminal* t = Terminal::create(tvt::Allocator(), tvt::TerminalOptions{20, 5, 64u << 20, 1000});
  if (!t) return 0;
  bool reflow = true;
  while (!in.empty()) {
    switch (in.next() % 8) {
      case 0:
      case 1: print(*t, in); break;
      case 2:
        t->carriageReturn();
        (void)t->index();
        break;
      case 3: resize(*t, in, reflow); break;
      case 4:
        reflow = !reflow;
        (void)t->setMode(tvt::mode::kWraparound, reflow);
        break;
      case 5: (void)t->setMode(tvt::mode::kAltScreenSave, in.next() % 2 == 0); break;
      case 6: t->eraseLine(tvt::EraseLineMode::Complete, false); break;
      case 7: t->cursorUp(static_cast<uint16_t>(1 + in.next() % 4)); break;
    }
  }
  checkTerminal(*t);
  Terminal::destroy(t);
  return 0;
}
