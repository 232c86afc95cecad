// The state of one terminal: its screens, modes, tab stops, colours, title,
// working directory, scrolling region and flags.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "page/cell.h"
#include "osc/command.h"
#include "page/expected.h"
#include "terminal/colors.h"
#include "terminal/modes.h"
#include "terminal/screen_set.h"
#include "terminal/tabstops.h"
#include "terminal/terminal_flags.h"
#include "terminal/terminated_bytes.h"
#include "sys/allocator.h"

namespace tvt {

enum class TerminalError : uint8_t { OutOfMemory };

constexpr std::string_view errorName(TerminalError) { return "OutOfMemory"; }

enum class EraseLineMode : uint8_t { Right = 0, Left = 1, Complete = 2, RightUnlessPendingWrap = 3 };
enum class EraseDisplayMode : uint8_t { Below = 0, Above = 1, Complete = 2, Scrollback = 3, ScrollComplete = 22 };

struct ScrollingRegion {
  uint16_t top = 0;
  uint16_t bottom = 0;
  uint16_t left = 0;
  uint16_t right = 0;
};

struct TerminalOptions {
  uint16_t cols = 80;
  uint16_t rows = 24;
  uint64_t max_scrollback = 0;
  uint64_t image_limit = 10'000'000;
};

class Terminal {
 public:
  // Null when out of memory; nothing stays allocated then.
  static Terminal* create(const Allocator& allocator, const TerminalOptions& options);
  static void destroy(Terminal* terminal);

  explicit Terminal(const Allocator& allocator) : pwd(allocator), title(allocator), allocator_(allocator) {}
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  Screen& screen() { return *screens.active(); }
  const Screen& screen() const { return *screens.active(); }
  // Writes the mode bit, then applies its side effects.
  Expected<void, TerminalError> setMode(ModeTag tag, bool enabled);
  // To and from the alternate screen for modes 47, 1047 and 1049.
  Expected<void, TerminalError> switchScreen(ModeTag tag, bool enabled);
  // RIS. The host's kitty image limit and media permissions stay.
  void fullReset();
  // Both screens to cols x rows.
  Expected<void, TerminalError> resize(const Allocator& allocator, uint16_t cols, uint16_t rows);
  Expected<void, TerminatedBytesError> setTitle(std::span<const uint8_t> bytes) { return title.assign(bytes); }
  // The terminal's geometry as kitty placements see it.
  kitty::CellGeometry cellGeometry() const { return {cols, rows, width_px, height_px}; }

  // Writes the cursor cell for cp through the active character set, with the
  // cursor's style, protection, hyperlink and semantic content.
  void printCell(uint32_t cp, Wide wide);
  // Prints one code point at the cursor.
  Expected<void, TerminalError> print(uint32_t cp);
  // Stores the leading plain characters of cps (not empty) where nothing
  // special can happen and returns how many; never fails.
  size_t printPlainRun(std::span<const uint32_t> cps);
  // Stores the leading wide, zero-width and other characters of cps (not
  // empty) that print would only write into fresh cells or attach as short
  // clusters, with the plain characters among them; returns how many were
  // taken. Never fails.
  size_t printMixedRun(std::span<const uint32_t> cps);
  // Soft wrap to the left margin of the next line.
  Expected<void, TerminalError> printWrap();
  // Line feed: down one row, scrolling on the bottom margin.
  Expected<void, TerminalError> index();
  // RI: up one row, inserting a blank row on the top margin.
  Expected<void, TerminalError> reverseIndex();
  // ED and DECSED (protected_request). Succeeds always: a scroll clear
  // without memory falls back to the complete erase.
  Expected<void, TerminalError> eraseDisplay(EraseDisplayMode mode, bool protected_request);
  // IL and DL: count rows at the cursor row, inside the scrolling region.
  // Out of memory they stop, logged, with the rows moved so far.
  Expected<void, TerminalError> insertLines(uint16_t count);
  Expected<void, TerminalError> deleteLines(uint16_t count);
  // SU and SD: the scrolling region's contents by count rows.
  Expected<void, TerminalError> scrollUp(uint16_t count);
  Expected<void, TerminalError> scrollDown(uint16_t count);
  // EL and DECSEL (protected_request).
  void eraseLine(EraseLineMode mode, bool protected_request);
  // ECH: count cells from the cursor; 0 means 1.
  void eraseChars(uint16_t count);
  // DCH: count cells at the cursor; 0 does nothing.
  void deleteChars(uint16_t count);
  // ICH: count blanks at the cursor, shifting the rest of the region right.
  void insertBlanks(uint16_t count);
  // Blanks wide characters cut by the left or right margin in row.
  void clearWideSpacersAtMargins(Page& page, Row& row);

  // Cursor movement; counts of 0 mean 1 unless noted.
  void cursorUp(uint16_t n);
  void cursorDown(uint16_t n);
  void cursorRight(uint16_t n);
  void cursorLeft(uint16_t n);
  // CUP and its one-axis relatives (CHA, HPA, VPA, HPR, VPR): 1-based, and
  // counted from the margins under origin mode. The one-axis forms leave the
  // other coordinate where it is.
  void setCursorPos(uint16_t row, uint16_t col);
  void setCursorCol(uint16_t col);
  void setCursorRow(uint16_t row);
  void cursorColRelative(uint16_t n);
  void cursorRowRelative(uint16_t n);
  void carriageReturn();
  void horizontalTab(uint16_t n);  // 0 does nothing
  void horizontalTabBack(uint16_t n);
  void tabSet();
  void tabClear();
  void tabClearAll();
  void tabReset();
  void setTopAndBottomMargin(uint16_t top, uint16_t bottom);  // 1-based, 0 the default
  void setLeftAndRightMargin(uint16_t left, uint16_t right);
  void saveCursor();
  void restoreCursor();

  // OSC 133: applies one prompt mark with its options text.
  Expected<void, TerminalError> semanticPrompt(osc::SemanticPromptAction action, std::string_view options);

  TerminalFlags flags = TerminalFlags::initial();
  ScreenSet screens;
  Tabstops tabstops;
  TerminatedBytes pwd;
  TerminatedBytes title;
  Colors colors;
  ModePacked modes = ModePacked::defaults();
  ModePacked modes_saved = ModePacked::defaults();
  ModePacked modes_default = ModePacked::defaults();
  uint32_t status_display = 0;
  uint32_t width_px = 0;
  uint32_t height_px = 0;
  std::optional<uint32_t> previous_char;
  uint32_t mouse_shape = 8;  // the text pointer
  uint16_t rows = 0;
  uint16_t cols = 0;
  ScrollingRegion scrolling_region;

 private:
  ~Terminal() = default;
  friend class Allocator;

  void eraseActiveScreen();
  void copyCursorFrom(Screen& old_screen);
  void moveCursorHome();
  void blankCursorRow(uint16_t first, uint16_t count, bool respect_protection);
  Expected<void, TerminalError> freshLine();
  void promptStart(std::string_view options);
  void scanPromptOptions(std::string_view options);
  // Moves the cursor only when the position changes.
  void moveCursorTo(uint16_t x, uint16_t y);
  // The 0-based column or row that a 1-based position names, counted from
  // the margin under origin mode and kept inside the screen or the region.
  uint16_t cursorColumnFor(uint16_t col) const;
  uint16_t cursorRowFor(uint16_t row) const;
  Expected<bool, TerminalError> printWide(uint32_t cp, uint16_t right_limit);
  Expected<void, TerminalError> printZeroWidth(uint32_t cp);
  Expected<bool, TerminalError> joinGrapheme(uint32_t cp, uint16_t right_limit);
  Expected<void, TerminalError> wrapClusterToNextRow(uint16_t right_limit);
  Expected<void, TerminalError> eraseRegionTopRow();
  // IL (down false) and DL (down true).
  Expected<void, TerminalError> shiftLines(uint16_t count, bool down);
  Expected<void, TerminalError> takeRegionRow(const TrackedPin& target, Pin source, bool full_width,
                                              std::string_view op);
  Expected<void, TerminalError> copyRegionRow(const TrackedPin& target, Pin source, uint16_t x0, uint16_t x1,
                                              std::string_view op);
  void blankRegionRow(const Pin& pin);

  Allocator allocator_;
};

}  // namespace tvt
