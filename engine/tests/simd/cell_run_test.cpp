/*
 * Checks the vectorised store of plain text into a row of cells. The function under test gets code
 * points, target cells and a set of bit patterns, writes cells up to the first position that does
 * not qualify, and reports how many it stored and how many of those had no style before. Each test
 * puts one special value at each position of runs of several lengths and repeats this for each
 * instruction set the CPU and build support, so vector blocks and leftover cells are both covered.
 */
#include "simd/cell_run.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <vector>

#include "page/cell.h"

namespace {

using tvt::Cell;

// The bits each stored cell gets besides its code point: style id 0xABCD and the protected flag.
constexpr uint64_t kPattern = 0xABCDull << Cell::kStyleShift | 1ull << Cell::kProtectedBit;

// The masks come from the Cell setters, so they follow the cell layout. One word covers content
// tag, width and hyperlink; the other, with id 0xFFFF, covers the whole style field. The last
// member is the run's own style, which a target may already have.
tvt::simd::CellRunBits bits() {
  Cell side;
  side.setContentTag(tvt::ContentTag::BgColorRgb);
  side.setWide(tvt::Wide::SpacerHead);
  side.setHyperlink(true);
  Cell style;
  style.setStyleId(0xFFFF);
  return {kPattern, Cell::kCodepointShift, side.word, style.word, 0xABCDull << Cell::kStyleShift};
}

Cell withStyle(uint16_t id) {
  Cell cell = Cell::withCodepoint('o');
  cell.setStyleId(id);
  return cell;
}

// The run stops at the first code point or target cell that does not
// qualify; cells before it are stored, the rest are left as they were.
void expectRun(std::vector<uint32_t> cps, std::vector<uint64_t> cells, size_t stop, size_t unstyled,
               const std::string& where) {
  const std::vector<uint64_t> before = cells;
  const tvt::simd::CellRunResult run = tvt::simd::storePlainCells(cells.data(), cps.data(), cps.size(), bits());
  ASSERT_EQ(run.stored, stop) << where;
  ASSERT_EQ(run.unstyled, unstyled) << where;
  for (size_t i = 0; i < cells.size(); ++i) {
    // A stored cell must equal the pattern plus the shifted code point exactly, with nothing left
    // of its old content.
    const uint64_t expected = i < stop ? (kPattern | uint64_t{cps[i]} << Cell::kCodepointShift) : before[i];
    ASSERT_EQ(cells[i], expected) << where << " cell " << i;
  }
}

TEST(CellRun, StopsAtTheFirstCodepointThatIsNotPlainOnEveryTarget) {
  struct Probe {
    uint32_t cp;
    bool plain;
  };
  // Plain means 0x20 to 0x7E and 0xA0 to 0xFF; the probes sit on both sides of each boundary.
  const Probe probes[] = {{0x1F, false}, {0x20, true},  {0x7E, true},   {0x7F, false}, {0x9F, false},
                          {0xA0, true},  {0xFF, true},  {0x100, false}, {0x4E00, false}};
  for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
    // Restricts Highway's dispatch to this one target, so the next calls run that implementation.
    hwy::SetSupportedTargetsForTest(target);
    for (size_t len : {0u, 1u, 4u, 5u, 8u, 9u, 17u, 40u}) {
      for (size_t at = 0; at < len; ++at) {
        for (const Probe& probe : probes) {
          std::vector<uint32_t> cps(len, 'a');
          cps[at] = probe.cp;
          expectRun(cps, std::vector<uint64_t>(len, 0), probe.plain ? len : at, probe.plain ? len : at,
                    std::string(hwy::TargetName(target)) + " len " + std::to_string(len) + " at " +
                        std::to_string(at) + " cp " + std::to_string(probe.cp));
        }
      }
    }
  }
  // Zero lifts the restriction again for later tests.
  hwy::SetSupportedTargetsForTest(0);
}

TEST(CellRun, StopsAtTheFirstTargetWithSideDataOrAnotherStyleOnEveryTarget) {
  auto tagged = [](tvt::ContentTag tag) {
    Cell cell;
    cell.setContentTag(tag);
    return cell;
  };
  auto wide = [](tvt::Wide w) {
    Cell cell;
    cell.setWide(w);
    return cell;
  };
  Cell linked;
  linked.setHyperlink(true);
  // Old text, semantic content and protection do not stop a run; they are simply overwritten.
  Cell prompt = Cell::withCodepoint('p');
  prompt.setSemanticContent(tvt::SemanticContent::Prompt);
  prompt.setProtected(true);
  struct Probe {
    const char* name;
    Cell cell;
    bool overwritable;
    bool unstyled;
  };
  const Probe probes[] = {
      {"own style", withStyle(0xABCD), true, false},
      {"protected prompt text", prompt, true, true},
      {"other style", withStyle(7), false, false},
      {"grapheme", tagged(tvt::ContentTag::CodepointGrapheme), false, false},
      {"palette background", tagged(tvt::ContentTag::BgColorPalette), false, false},
      {"rgb background", tagged(tvt::ContentTag::BgColorRgb), false, false},
      {"wide", wide(tvt::Wide::Wide), false, false},
      {"spacer tail", wide(tvt::Wide::SpacerTail), false, false},
      {"spacer head", wide(tvt::Wide::SpacerHead), false, false},
      {"hyperlink", linked, false, false},
  };
  for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    for (size_t len : {1u, 4u, 5u, 8u, 9u, 17u, 40u}) {
      for (size_t at = 0; at < len; ++at) {
        for (const Probe& probe : probes) {
          std::vector<uint64_t> cells(len, 0);
          cells[at] = probe.cell.word;
          const size_t stop = probe.overwritable ? len : at;
          // A cell already in the run's own style is stored but not counted as unstyled. With len
          // 9 and such a cell at 4, the run stores 9 and reports 8; a cell that blocks gives 4 for
          // both.
          const size_t unstyled = probe.overwritable ? len - (probe.unstyled ? 0 : 1) : at;
          expectRun(std::vector<uint32_t>(len, 'b'), cells, stop, unstyled,
                    std::string(hwy::TargetName(target)) + " len " + std::to_string(len) + " at " +
                        std::to_string(at) + " " + probe.name);
        }
      }
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

// Unstyled text takes only unstyled cells: any styled target stops it.
TEST(CellRun, UnstyledRunStopsAtAnyStyledCellOnEveryTarget) {
  // The style mask stays in place while the own style becomes 0, so any non-zero id now stops the
  // run, 0xABCD included.
  tvt::simd::CellRunBits unstyled_bits = bits();
  unstyled_bits.pattern = 0;
  unstyled_bits.own_style = 0;
  for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    for (size_t len : {1u, 4u, 5u, 8u, 9u, 17u}) {
      for (size_t at = 0; at < len; ++at) {
        std::vector<uint64_t> cells(len, Cell::withCodepoint('o').word);
        cells[at] = withStyle(0xABCD).word;
        const std::vector<uint32_t> cps(len, 'c');
        const tvt::simd::CellRunResult run =
            tvt::simd::storePlainCells(cells.data(), cps.data(), len, unstyled_bits);
        ASSERT_EQ(run.stored, at) << hwy::TargetName(target) << " len " << len << " at " << at;
        ASSERT_EQ(run.unstyled, at) << hwy::TargetName(target) << " len " << len << " at " << at;
        // The cell that stopped the run must keep its old word.
        ASSERT_EQ(cells[at], withStyle(0xABCD).word);
      }
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

}  // namespace
