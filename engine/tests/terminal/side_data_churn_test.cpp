// Programs that redraw a screen of hyperlinked words or combining marks in
// place, so that cells keep gaining and losing their side data: every frame
// reads back exactly as written and the pages stay consistent.
#include <gtest/gtest.h>

#include <string>

#include "page/page_fixture.h"
#include "screen_fixture.h"
#include "stream_fixture.h"

namespace tvt::testing {
namespace {

enum class SideData { Links, Marks };

struct ChurnCase {
  const char* name;
  uint16_t cols;
  uint16_t rows;
  SideData kind;
};

constexpr uint16_t kWordWidth = 5;
constexpr int kFrames = 8;

// Words of kWordWidth cells; every other one carries a link (three distinct
// links, each under its own id), and the next frame swaps them.
bool linkedWord(uint16_t x, uint16_t y, int frame) { return (x / kWordWidth + y + frame) % 2 == 0; }
std::string uriOf(uint16_t x) { return "file:///f" + std::to_string(x / kWordWidth % 3); }
// Every other cell carries a combining mark, the next frame swaps them. The
// last column has none: a mark written with the wrap pending joins the cell
// left of the cursor.
bool markedCell(uint16_t x, uint16_t y, int frame, uint16_t cols) { return x + 1 < cols && (x + y + frame) % 2 == 0; }
char letterOf(uint16_t x, uint16_t y, int frame) { return static_cast<char>('a' + (x + y + frame) % 26); }

std::string frameText(const ChurnCase& c, int frame) {
  std::string out;
  for (uint16_t y = 0; y < c.rows; ++y) {
    out += "\x1b[" + std::to_string(y + 1) + ";1H";
    for (uint16_t x = 0; x < c.cols; ++x) {
      const bool word_start = x % kWordWidth == 0;
      if (c.kind == SideData::Links && word_start && linkedWord(x, y, frame)) {
        out += "\x1b]8;id=" + std::to_string(x / kWordWidth % 3) + ";" + uriOf(x) + "\x1b\\";
      }
      out += letterOf(x, y, frame);
      if (c.kind == SideData::Marks && markedCell(x, y, frame, c.cols)) out += "\xcc\x81";  // U+0301
      const bool word_end = x % kWordWidth == kWordWidth - 1 || x + 1 == c.cols;
      if (c.kind == SideData::Links && word_end && linkedWord(x, y, frame)) out += "\x1b]8;;\x1b\\";
    }
  }
  return out;
}

class SideDataChurn : public StreamTest, public ::testing::WithParamInterface<ChurnCase> {
 protected:
  // "ok", or the first cell that does not read back as the frame wrote it.
  std::string frameCheck(int frame) {
    const ChurnCase& c = GetParam();
    for (uint16_t y = 0; y < c.rows; ++y) {
      for (uint16_t x = 0; x < c.cols; ++x) {
        const Pin pin = *screen().pages().pin(Point{PointTag::Active, x, y});
        const Page& page = pin.node->page;
        const Cell& cell = page.getCells(page.getRow(pin.y))[x];
        const std::string at = " at " + std::to_string(x) + "," + std::to_string(y);
        if (cell.codepoint() != static_cast<uint32_t>(letterOf(x, y, frame))) return "letter" + at;
        const bool linked = c.kind == SideData::Links && linkedWord(x, y, frame);
        const std::optional<uint16_t> id = page.lookupHyperlink(cell);
        if (cell.hyperlink() != linked || id.has_value() != linked) return "link" + at;
        if (linked && textOf(page, page.hyperlink_set.get(page.memory, *id).uri) != uriOf(x)) return "uri" + at;
        const bool marked = c.kind == SideData::Marks && markedCell(x, y, frame, c.cols);
        const auto extra = page.lookupGrapheme(cell);
        if (cell.hasGrapheme() != marked || extra.has_value() != marked) return "mark" + at;
        if (marked && (extra->size() != 1 || (*extra)[0] != 0x301)) return "mark code points" + at;
      }
    }
    return screenCheck(screen());
  }
};

TEST_P(SideDataChurn, EveryRedrawReadsBackAsWritten) {
  const ChurnCase& c = GetParam();
  open(c.cols, c.rows);
  for (int frame = 0; frame < kFrames; ++frame) {
    write(frameText(c, frame));
    ASSERT_EQ(frameCheck(frame), "ok") << "frame " << frame;
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, SideDataChurn,
                         ::testing::Values(ChurnCase{"Links20x4", 20, 4, SideData::Links},
                                           ChurnCase{"Links80x24", 80, 24, SideData::Links},
                                           ChurnCase{"Links215x60", 215, 60, SideData::Links},
                                           ChurnCase{"Marks20x4", 20, 4, SideData::Marks},
                                           ChurnCase{"Marks80x24", 80, 24, SideData::Marks},
                                           ChurnCase{"Marks215x60", 215, 60, SideData::Marks}),
                         [](const ::testing::TestParamInfo<ChurnCase>& info) { return info.param.name; });

// A standard page takes 96 linked cells before its map is full; the next
// linked cell grows the page's hyperlink budget and is linked too.
TEST_F(StreamTest, LinkedCellsPastTheMapBoundGrowThePage) {
  open(120, 2);
  const uint32_t budget = screen().pages().first()->page.capacity.hyperlink_bytes;
  write("\x1b]8;;file:///x\x1b\\" + std::string(96, 'l'));
  EXPECT_EQ(screen().pages().first()->page.capacity.hyperlink_bytes, budget);
  EXPECT_TRUE(screen().pages().first()->page.hyperlink_map.full(screen().pages().first()->page.memory));
  write("m\x1b]8;;\x1b\\");
  const Page& page = screen().pages().first()->page;
  EXPECT_EQ(page.capacity.hyperlink_bytes, 2 * budget);
  for (uint16_t x = 0; x < 97; ++x) EXPECT_TRUE(cell(x, 0).hyperlink()) << x;
  EXPECT_FALSE(cell(97, 0).hyperlink());
  EXPECT_EQ(screenCheck(screen()), "ok");
}

}  // namespace
}  // namespace tvt::testing
