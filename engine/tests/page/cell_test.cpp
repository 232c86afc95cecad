/*
 * Tests the packed cell and row words and the style record. Setters are called in sequence on one
 * value, then the neighbouring fields are read back to show that a write touched only its own
 * bits. The rest settles what counts as content and what makes a style differ from the default.
 */
#include "page/cell.h"

#include <gtest/gtest.h>

#include "page/row.h"
#include "page/style.h"

namespace tvt {
namespace {

Cell wideSpacer() {
  Cell cell;
  cell.setWide(Wide::SpacerTail);
  return cell;
}

Cell paletteBackground() {
  Cell cell;
  // Index 0 leaves the value bits zero, so only the content tag tells this cell from a blank one.
  cell.setBgPalette(0);
  return cell;
}

Cell styledBlank() {
  Cell cell;
  cell.setStyleId(3);
  return cell;
}

TEST(Cell, ContentIsTextBackgroundOrWidth) {
  struct Case {
    const char* name;
    Cell cell;
    bool content;
  };
  const Case cases[] = {
      {"blank", Cell{}, false},
      {"letter", Cell::withCodepoint('x'), true},
      {"spacer tail", wideSpacer(), true},
      {"palette background 0", paletteBackground(), true},
      {"style only", styledBlank(), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.cell.hasContent(), c.content) << c.name;
}

TEST(Cell, BackgroundValuesShareTheCodepointBits) {
  Cell cell = Cell::withCodepoint(0x1F600);
  cell.setBgRgb({1, 2, 3});
  EXPECT_EQ(cell.contentTag(), ContentTag::BgColorRgb);
  EXPECT_EQ(cell.bgRgb(), (Rgb{1, 2, 3}));
  cell.setBgPalette(200);
  EXPECT_EQ(cell.contentTag(), ContentTag::BgColorPalette);
  EXPECT_EQ(cell.bgPalette(), 200);
  // The tag and the 8-bit index fit in the low ten bits; anything above would be left over from
  // the RGB value.
  EXPECT_EQ(cell.word >> 10, 0u) << "palette value clears the rest of the colour bits";
}

TEST(Cell, FieldsDoNotDisturbEachOther) {
  Cell cell = Cell::withCodepoint(0x10FFFF);
  cell.setStyleId(0xFFFF);
  cell.setWide(Wide::Wide);
  cell.setSemanticContent(SemanticContent::Input);
  // Going from all ones to 1 would reveal a setter that spills into its neighbours.
  cell.setStyleId(1);
  EXPECT_EQ(cell.codepoint(), 0x10FFFFu);
  EXPECT_EQ(cell.wide(), Wide::Wide);
  EXPECT_EQ(cell.semanticContent(), SemanticContent::Input);
  EXPECT_FALSE(cell.isProtected());
  EXPECT_FALSE(cell.hyperlink());
}

TEST(Row, FlagsKeepTheCellsOffset) {
  Row row = Row::withCells(0xABCDEF);
  row.setDirty(true);
  row.setSemanticPrompt(SemanticPrompt::Prompt);
  row.setStyled(true);
  EXPECT_EQ(row.cells().value, 0xABCDEFu);
  EXPECT_TRUE(row.managedMemory());
  // Styled was the only flag here that implied managed memory, so clearing it ends that too.
  row.setStyled(false);
  EXPECT_FALSE(row.managedMemory());
  EXPECT_EQ(row.semanticPrompt(), SemanticPrompt::Prompt);
}

TEST(Style, DefaultHasNoColoursAndNoFlags) {
  EXPECT_TRUE(Style{}.isDefault());
  Style underlined;
  underlined.setUnderline(Underline::Curly);
  EXPECT_FALSE(underlined.isDefault());
  EXPECT_EQ(underlined.underline(), Underline::Curly);
  EXPECT_EQ(underlined.flags, 3 << 8);
  Style coloured;
  // Palette index 0 is a real colour, distinct from having none.
  coloured.underline_color = StyleColor::index(0);
  EXPECT_FALSE(coloured.isDefault());
}

}  // namespace
}  // namespace tvt
