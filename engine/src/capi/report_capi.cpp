// The focus, mode and size report encoders.
#include "fmt/buffer_writer.h"
#include "terminal/mode_report.h"
#include "terminal/size_report.h"
#include "tvt/report.h"

using tvt::fmt::BufferWriter;
using tvt::fmt::fillBuffer;

extern "C" TVT_API TvtResult tvt_focus_encode(TvtFocusEvent event, uint8_t* buf, size_t capacity, size_t* out_len) {
  // Anything but the two known events is turned away before fillBuffer runs; otherwise the
  // conditional below would encode an unknown event as focus lost.
  if (event != TVT_FOCUS_GAINED && event != TVT_FOCUS_LOST) return TVT_INVALID_VALUE;
  return fillBuffer(buf, capacity, out_len, [&](BufferWriter& w) {
    w.write(event == TVT_FOCUS_GAINED ? "\x1b[I" : "\x1b[O");
    return TVT_SUCCESS;
  });
}

extern "C" TVT_API TvtResult tvt_mode_report_encode(TvtMode mode, TvtModeReportState state, uint8_t* buf,
                                                    size_t capacity, size_t* out_len) {
  if (state > TVT_MODE_REPORT_PERMANENTLY_RESET) return TVT_INVALID_VALUE;
  return fillBuffer(buf, capacity, out_len, [&](BufferWriter& w) {
    tvt::ModeReport::encode(mode, state, w);
    return TVT_SUCCESS;
  });
}

extern "C" TVT_API TvtResult tvt_size_report_encode(TvtSizeReportStyle style, TvtSizeReportSize size, uint8_t* buf,
                                                    size_t capacity, size_t* out_len) {
  using Style = tvt::SizeReport::Style;
  // A plain range test is enough only while the C styles are numbered without gaps from MODE_2048
  // to CSI_18_T.
  if (style < TVT_SIZE_REPORT_MODE_2048 || style > TVT_SIZE_REPORT_CSI_18_T) return TVT_INVALID_VALUE;
  // These four assertions justify the cast to Style in the lambda. Renumbering either enum breaks
  // the build here rather than selecting the wrong report.
  static_assert(static_cast<int>(Style::InBand) == TVT_SIZE_REPORT_MODE_2048);
  static_assert(static_cast<int>(Style::TextPixels) == TVT_SIZE_REPORT_CSI_14_T);
  static_assert(static_cast<int>(Style::CellPixels) == TVT_SIZE_REPORT_CSI_16_T);
  static_assert(static_cast<int>(Style::TextCells) == TVT_SIZE_REPORT_CSI_18_T);
  return fillBuffer(buf, capacity, out_len, [&](BufferWriter& w) {
    tvt::SizeReport::encode(static_cast<Style>(style), size, w);
    return TVT_SUCCESS;
  });
}
