/* Stateless encoders of the sequences a host sends a program on its own:
 * focus changes, mode reports, size reports and pastes; and two helpers of
 * TvtStyle. Encoders write into a caller buffer: on success *out_len is the
 * length written; when buf is null or too small the result is
 * TVT_OUT_OF_SPACE and *out_len the length needed. */
#ifndef TVT_REPORT_H
#define TVT_REPORT_H

#include "tvt/common.h"
#include "tvt/terminal.h"
#include "tvt/types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum TvtFocusEvent { TVT_FOCUS_GAINED = 0, TVT_FOCUS_LOST = 1 } TvtFocusEvent;

typedef uint8_t TvtModeReportState;
enum {
  TVT_MODE_REPORT_NOT_RECOGNIZED = 0,
  TVT_MODE_REPORT_SET = 1,
  TVT_MODE_REPORT_RESET = 2,
  TVT_MODE_REPORT_PERMANENTLY_SET = 3,
  TVT_MODE_REPORT_PERMANENTLY_RESET = 4
};

typedef enum TvtSizeReportStyle {
  TVT_SIZE_REPORT_MODE_2048 = 0, /* ESC [ 48 ; rows ; cols ; height px ; width px t */
  TVT_SIZE_REPORT_CSI_14_T = 1,  /* ESC [ 4 ; height px ; width px t */
  TVT_SIZE_REPORT_CSI_16_T = 2,  /* ESC [ 6 ; cell height ; cell width t */
  TVT_SIZE_REPORT_CSI_18_T = 3   /* ESC [ 8 ; rows ; cols t */
} TvtSizeReportStyle;

/* ESC [ I or ESC [ O. */
TVT_API TvtResult tvt_focus_encode(TvtFocusEvent event, uint8_t *buf, size_t capacity, size_t *out_len);
/* DECRPM: ESC [ ? mode ; state $ y, without the "?" for an ANSI mode.
 * TVT_INVALID_VALUE for a state above 4. */
TVT_API TvtResult tvt_mode_report_encode(TvtMode mode, TvtModeReportState state, uint8_t *buf, size_t capacity,
                                         size_t *out_len);
TVT_API TvtResult tvt_size_report_encode(TvtSizeReportStyle style, TvtSizeReportSize size, uint8_t *buf,
                                         size_t capacity, size_t *out_len);
/* False when the text holds a line feed or the bracketed-paste end. */
TVT_API bool tvt_paste_is_safe(const uint8_t *text, size_t len);
/* Replaces control bytes a paste must not carry by spaces, in text itself,
 * then writes it bracketed, or with line feeds turned into carriage
 * returns. The text is changed even when the buffer is too small. */
TVT_API TvtResult tvt_paste_encode(uint8_t *text, size_t len, bool bracketed, uint8_t *buf, size_t capacity,
                                   size_t *out_len);
TVT_API void tvt_style_default(TvtStyle *style);
/* The size field is not looked at. */
TVT_API bool tvt_style_is_default(const TvtStyle *style);

#ifdef __cplusplus
}
#endif

#endif
