// The vector kernel of the plain print run: stores code points as cell words
// for as long as both the code point and the cell it lands on qualify.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvt::simd {

// The code points the run stores: one plain column each, no table lookup.
inline bool isPlainCodepoint(uint32_t cp) { return cp - 0x20u < 0x5Fu || cp - 0xA0u < 0x60u; }

struct CellRunBits {
  uint64_t pattern = 0;     // every bit of a stored word but its code point
  unsigned codepoint_shift = 0;
  uint64_t side_bits = 0;   // a target with any of these stops the run
  uint64_t style_bits = 0;  // a target's style must be zero or own_style
  uint64_t own_style = 0;
};

struct CellRunResult {
  size_t stored = 0;    // leading code points stored
  size_t unstyled = 0;  // of their targets, those whose style bits were zero
};

// One cell of the run: false (nothing stored) when the code point or the
// target does not qualify.
inline bool storePlainCell(uint64_t& cell, uint32_t cp, const CellRunBits& bits, CellRunResult& result) {
  const uint64_t style = cell & bits.style_bits;
  if (!isPlainCodepoint(cp) || (cell & bits.side_bits) != 0 || (style != 0 && style != bits.own_style)) return false;
  result.unstyled += style == 0;
  cell = bits.pattern | uint64_t{cp} << bits.codepoint_shift;
  ++result.stored;
  return true;
}

// The vector kernel, for runs of at least kShortRun cells.
CellRunResult storePlainCellsVector(uint64_t* cells, const uint32_t* cps, size_t len, const CellRunBits& bits);

// Runs shorter than this (a cell between two sequences, a short word) are
// stored cell by cell: the kernel's dispatch and setup cost more than they do.
inline constexpr size_t kShortRun = 4;

// Stores cells[i] = pattern | cps[i] << codepoint_shift for the leading i
// where cps[i] is in 0x20..0x7E or 0xA0..0xFF and cells[i] is overwritable
// (no side bits, style zero or own_style).
inline CellRunResult storePlainCells(uint64_t* cells, const uint32_t* cps, size_t len, const CellRunBits& bits) {
  if (len >= kShortRun) return storePlainCellsVector(cells, cps, len, bits);
  CellRunResult result;
  while (result.stored < len && storePlainCell(cells[result.stored], cps[result.stored], bits, result)) {
  }
  return result;
}

}  // namespace tvt::simd
