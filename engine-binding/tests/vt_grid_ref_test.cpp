/*
 * Feeds escape sequences to a terminal and reads the result back through grid references. The
 * fixture's at() resolves a point of the active area to a reference, whose raw cell and row words
 * are then decoded by free functions. Code points and link URIs are instead copied into a slice
 * the caller supplies, and a slice that is too small is answered with the length needed.
 * References are taken after the write they inspect, because later output can make them invalid.
 */
#include "vt_grid_ref.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>
#include <vector>

#include "vt_terminal.h"

namespace {

using vt::VtCellWide;
using vt::VtError;
using vt::VtPoint;
using vt::VtTerminal;

// Borrows the text without copying it. A temporary such as the std::string in WrappedRow lives
// until the end of the full expression, which covers the vt_write call.
std::span<const std::uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class VtGridRefTest : public ::testing::Test {
 protected:
  VtTerminal terminal_ = std::move(VtTerminal::create({80, 24, 1'000'000})).value();

  vt::VtGridRef at(std::uint16_t x, std::uint32_t y) {
    auto ref = terminal_.grid_ref(VtPoint{TVT_POINT_TAG_ACTIVE, x, y});
    EXPECT_TRUE(ref.ok());
    return ref.value();
  }
};

TEST_F(VtGridRefTest, PointsOutsideTheScreenAreInvalid) {
  // Columns count from 0, so 80 is one past the last column of an 80-column screen.
  EXPECT_EQ(terminal_.grid_ref(VtPoint{TVT_POINT_TAG_ACTIVE, 80, 0}).error(), VtError::invalid_value());
  // Nothing has scrolled off yet, so the history has no row 0.
  EXPECT_EQ(terminal_.grid_ref(VtPoint{TVT_POINT_TAG_HISTORY, 0, 0}).error(), VtError::invalid_value());
}

TEST_F(VtGridRefTest, CellsAndTheirDecoders) {
  // The three bytes e4 b8 ad are UTF-8 for U+4E2D. It takes columns 0 and 1, so the z, printed
  // after the link is closed, lands in column 2.
  terminal_.vt_write(bytes("\x1b]8;;https://a.test\x1b\\\xe4\xb8\xad\x1b]8;;\x1b\\z"));
  const std::uint64_t wide = at(0, 0).cell().value();
  EXPECT_EQ(vt::cell_codepoint(wide).value(), 0x4E2Du);
  EXPECT_EQ(vt::cell_wide(wide).value(), VtCellWide::Wide);
  EXPECT_TRUE(vt::cell_has_hyperlink(wide).value());
  EXPECT_EQ(vt::cell_wide(at(1, 0).cell().value()).value(), VtCellWide::SpacerTail);
  const std::uint64_t plain = at(2, 0).cell().value();
  EXPECT_EQ(vt::cell_codepoint(plain).value(), std::uint32_t{'z'});
  EXPECT_FALSE(vt::cell_has_hyperlink(plain).value());
}

TEST_F(VtGridRefTest, CellFieldsDecodeTheWholeWordAtOnce) {
  // Linked wide character, bold z, a with a combining mark, then a line
  // erased on a palette background.
  terminal_.vt_write(bytes("\x1b]8;;https://a.test\x1b\\\xe4\xb8\xad\x1b]8;;\x1b\\\x1b[1mz\x1b[0ma\xcc\x81\x1b[41m\x1b[K"));
  const auto fields = [&](std::uint16_t x) { return vt::cell_fields(at(x, 0).cell().value()).value(); };
  const vt::VtCellFields wide = fields(0);
  EXPECT_EQ(wide.codepoint, 0x4E2Du);
  EXPECT_EQ(wide.wide, VtCellWide::Wide);
  EXPECT_TRUE(wide.has_hyperlink);
  EXPECT_EQ(wide.style_id, 0u);
  EXPECT_EQ(fields(1).wide, VtCellWide::SpacerTail);
  const vt::VtCellFields bold = fields(2);
  EXPECT_EQ(bold.codepoint, std::uint32_t{'z'});
  EXPECT_NE(bold.style_id, 0u);
  EXPECT_FALSE(bold.has_hyperlink);
  EXPECT_EQ(bold.content, vt::VtCellContent::Codepoint);
  EXPECT_EQ(fields(3).content, vt::VtCellContent::CodepointGrapheme);
  const vt::VtCellFields erased = fields(4);
  EXPECT_EQ(erased.content, vt::VtCellContent::BgPalette);
  // The erased cell holds a background colour in place of a character, so its code point reads as
  // 0.
  EXPECT_EQ(erased.codepoint, 0u);
}

TEST_F(VtGridRefTest, WrappedRow) {
  // The 81st character does not fit in 80 columns and goes to row 1, which marks row 0 as wrapped
  // but not row 1.
  terminal_.vt_write(bytes(std::string(81, 'r')));
  EXPECT_TRUE(vt::row_is_wrapped(at(0, 0).row().value()).value());
  EXPECT_FALSE(vt::row_is_wrapped(at(0, 1).row().value()).value());
}

TEST_F(VtGridRefTest, GraphemesIntoACallerSlice) {
  terminal_.vt_write(bytes("a\xcc\x81\xcc\xa7"));  // a with two combining marks
  const vt::VtGridRef ref = at(0, 0);
  std::vector<std::uint32_t> small(2);
  const auto too_small = ref.graphemes(small);
  ASSERT_FALSE(too_small.ok());
  EXPECT_EQ(too_small.error(), VtError::out_of_space(3));
  std::vector<std::uint32_t> room(too_small.error().required);
  ASSERT_EQ(ref.graphemes(room).value(), 3u);
  EXPECT_EQ(room, (std::vector<std::uint32_t>{'a', 0x301, 0x327}));
  // A cell without text needs no room, so even an empty slice succeeds.
  EXPECT_EQ(at(5, 0).graphemes({}).value(), 0u);
}

TEST_F(VtGridRefTest, HyperlinkUriIntoACallerSlice) {
  terminal_.vt_write(bytes("\x1b]8;id=x;https://example.test/path\x1b\\L\x1b]8;;\x1b\\"));
  const vt::VtGridRef ref = at(0, 0);
  // The empty slice serves as a size query: the refusal carries the 25 bytes of the URI, without
  // the id parameter.
  const auto sized = ref.hyperlink_uri({});
  ASSERT_FALSE(sized.ok());
  ASSERT_EQ(sized.error(), VtError::out_of_space(25));
  std::vector<std::uint8_t> uri(sized.error().required);
  ASSERT_EQ(ref.hyperlink_uri(uri).value(), 25u);
  EXPECT_EQ(std::string(uri.begin(), uri.end()), "https://example.test/path");
  EXPECT_EQ(at(1, 0).hyperlink_uri({}).value(), 0u);
}

TEST_F(VtGridRefTest, ReferenceIntoAScreenThatIsGoneIsInvalid) {
  terminal_.vt_write(bytes("x"));
  const vt::VtGridRef ref = at(0, 0);
  // Mode 1049 switches to the alternate screen, so a reference taken on the screen before it is
  // refused by both getters.
  terminal_.vt_write(bytes("\x1b[?1049h"));
  EXPECT_EQ(ref.cell().error(), VtError::invalid_value());
  EXPECT_EQ(ref.row().error(), VtError::invalid_value());
}

}  // namespace
