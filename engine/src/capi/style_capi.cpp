// The default TvtStyle and the test for it.
#include "capi/style_convert.h"
#include "tvt/report.h"

extern "C" TVT_API void tvt_style_default(TvtStyle* style) {
  // Converting a default-constructed Style keeps this record in step with what the getters report
  // for an unstyled cell, size field included.
  if (style) *style = tvt::capi::toCStyle(tvt::Style{});
}

extern "C" TVT_API bool tvt_style_is_default(const TvtStyle* style) {
  if (!style) return false;
  // Just the tags are compared, so leftover bytes in a colour's value don't matter once its tag is
  // NONE.
  const bool plain_colors = style->fg_color.tag == TVT_STYLE_COLOR_NONE && style->bg_color.tag == TVT_STYLE_COLOR_NONE &&
                            style->underline_color.tag == TVT_STYLE_COLOR_NONE;
  const bool no_flags = !style->bold && !style->italic && !style->faint && !style->blink && !style->inverse &&
                        !style->invisible && !style->strikethrough && !style->overline;
  return plain_colors && no_flags && style->underline == 0;
}
