/*
 * Encodes a terminal size as one escape sequence: encode picks the numbers for the requested
 * style, and writeReport joins them with semicolons into the caller's writer.
 */
#include "terminal/size_report.h"

#include <initializer_list>

namespace tvt::SizeReport {

namespace {

void writeReport(fmt::BufferWriter& writer, std::initializer_list<uint64_t> numbers) {
  writer.write("\x1b[");
  bool first = true;
  for (uint64_t n : numbers) {
    if (!first) writer.writeByte(';');
    writer.writeDecimal(n);
    first = false;
  }
  writer.writeByte('t');
}

}  // namespace

bool encode(Style style, const TvtSizeReportSize& size, fmt::BufferWriter& writer) {
  // Products in 64 bits: 65535 rows of 4 GiB-high cells still fit.
  const uint64_t height = uint64_t{size.rows} * size.cell_height;
  // With 24 rows, 80 columns and cells 16 high by 8 wide, InBand writes 48;24;80;384;640.
  const uint64_t width = uint64_t{size.columns} * size.cell_width;
  switch (style) {
    case Style::InBand: writeReport(writer, {48, size.rows, size.columns, height, width}); break;
    case Style::TextPixels: writeReport(writer, {4, height, width}); break;
    case Style::CellPixels: writeReport(writer, {6, size.cell_height, size.cell_width}); break;
    case Style::TextCells: writeReport(writer, {8, size.rows, size.columns}); break;
  }
  // Checked once, after the last write, for the whole report.
  return !writer.overflowed();
}

}  // namespace tvt::SizeReport
