/* Mouse events and the mouse encoder: the host describes a pointer event in
 * surface pixels and the encoder writes the report the program asked for
 * with its tracking mode and report format. */
#ifndef TVT_MOUSE_H
#define TVT_MOUSE_H

#include "tvt/key.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Surface pixels. */
typedef struct TvtMousePosition {
  float x;
  float y;
} TvtMousePosition;

/* Extensible; every length in pixels. */
typedef struct TvtMouseEncoderSize {
  uint64_t size;
  uint32_t screen_width;
  uint32_t screen_height;
  uint32_t cell_width;
  uint32_t cell_height;
  uint32_t padding_top;
  uint32_t padding_bottom;
  uint32_t padding_right;
  uint32_t padding_left;
} TvtMouseEncoderSize;

typedef int32_t TvtMouseAction;
enum { TVT_MOUSE_ACTION_PRESS = 0, TVT_MOUSE_ACTION_RELEASE = 1, TVT_MOUSE_ACTION_MOTION = 2 };

/* 4 to 7 are the wheel directions up, down, left, right. UNKNOWN and values
 * above 9 are never reported. */
typedef int32_t TvtMouseButton;
enum {
  TVT_MOUSE_BUTTON_UNKNOWN = 0,
  TVT_MOUSE_BUTTON_LEFT = 1,
  TVT_MOUSE_BUTTON_RIGHT = 2,
  TVT_MOUSE_BUTTON_MIDDLE = 3,
  TVT_MOUSE_BUTTON_FOUR = 4,
  TVT_MOUSE_BUTTON_FIVE = 5,
  TVT_MOUSE_BUTTON_SIX = 6,
  TVT_MOUSE_BUTTON_SEVEN = 7,
  TVT_MOUSE_BUTTON_EIGHT = 8,
  TVT_MOUSE_BUTTON_NINE = 9
};

/* Which events a program asked for (DEC modes 9, 1000, 1002, 1003). */
typedef int32_t TvtMouseTracking;
enum {
  TVT_MOUSE_TRACKING_NONE = 0,
  TVT_MOUSE_TRACKING_X10 = 1,
  TVT_MOUSE_TRACKING_NORMAL = 2,
  TVT_MOUSE_TRACKING_BUTTON = 3,
  TVT_MOUSE_TRACKING_ANY = 4
};

/* How reports are written (DEC modes 1005, 1006, 1015, 1016; X10 when none
 * is set). */
typedef int32_t TvtMouseFormat;
enum {
  TVT_MOUSE_FORMAT_X10 = 0,
  TVT_MOUSE_FORMAT_UTF8 = 1,
  TVT_MOUSE_FORMAT_SGR = 2,
  TVT_MOUSE_FORMAT_URXVT = 3,
  TVT_MOUSE_FORMAT_SGR_PIXELS = 4
};

typedef struct TvtMouseEvent TvtMouseEvent;
typedef struct TvtMouseEncoder TvtMouseEncoder;

/* A new event: action PRESS, no button, position (0, 0), no modifiers. */
TVT_API TvtResult tvt_mouse_event_new(const TvtAllocator *allocator, TvtMouseEvent **out);
TVT_API void tvt_mouse_event_free(TvtMouseEvent *event);

TVT_API void tvt_mouse_event_set_action(TvtMouseEvent *event, TvtMouseAction action);
TVT_API TvtMouseAction tvt_mouse_event_get_action(const TvtMouseEvent *event);
TVT_API void tvt_mouse_event_set_button(TvtMouseEvent *event, TvtMouseButton button);
TVT_API void tvt_mouse_event_clear_button(TvtMouseEvent *event);
/* Whether a button is present; stores it through out when not null. */
TVT_API bool tvt_mouse_event_get_button(const TvtMouseEvent *event, TvtMouseButton *out);
/* Shift, ctrl and alt are reported. */
TVT_API void tvt_mouse_event_set_mods(TvtMouseEvent *event, TvtMods mods);
TVT_API TvtMods tvt_mouse_event_get_mods(const TvtMouseEvent *event);
TVT_API void tvt_mouse_event_set_position(TvtMouseEvent *event, TvtMousePosition position);
TVT_API TvtMousePosition tvt_mouse_event_get_position(const TvtMouseEvent *event);

typedef int32_t TvtMouseEncoderOption;
enum {
  TVT_MOUSE_ENCODER_OPT_EVENT = 0,              /* TvtMouseTracking */
  TVT_MOUSE_ENCODER_OPT_FORMAT = 1,             /* TvtMouseFormat */
  TVT_MOUSE_ENCODER_OPT_SIZE = 2,               /* TvtMouseEncoderSize */
  TVT_MOUSE_ENCODER_OPT_ANY_BUTTON_PRESSED = 3, /* bool: drags beyond the surface are reported */
  TVT_MOUSE_ENCODER_OPT_TRACK_LAST_CELL = 4     /* bool: motion within one cell is reported once */
};

/* A new encoder: no tracking, X10 format, a 1 x 1 surface of 1 x 1 cells. */
TVT_API TvtResult tvt_mouse_encoder_new(const TvtAllocator *allocator, TvtMouseEncoder **out);
TVT_API void tvt_mouse_encoder_free(TvtMouseEncoder *encoder);
/* value points to the option's type; null values and unknown options are
 * ignored, refused values are logged under "mouse_encode". */
TVT_API void tvt_mouse_encoder_setopt(TvtMouseEncoder *encoder, TvtMouseEncoderOption option,
                                      const void *value);
/* Copies the terminal's tracking mode and report format and forgets the last
 * reported cell; null arguments are ignored. */
TVT_API void tvt_mouse_encoder_setopt_from_terminal(TvtMouseEncoder *encoder,
                                                    const TvtTerminal *terminal);
/* Forgets the last reported cell. */
TVT_API void tvt_mouse_encoder_reset(TvtMouseEncoder *encoder);
/* Writes the report for the event: TVT_SUCCESS with the length written (0
 * when nothing is reported), or TVT_OUT_OF_SPACE with the length needed, in
 * which case the encoder is left as it was. Null encoder, event or out_len
 * give TVT_INVALID_VALUE. */
TVT_API TvtResult tvt_mouse_encoder_encode(TvtMouseEncoder *encoder, const TvtMouseEvent *event,
                                           uint8_t *out, size_t out_capacity, size_t *out_len);

#ifdef __cplusplus
}
#endif

#endif
