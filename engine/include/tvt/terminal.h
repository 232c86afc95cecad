/* The terminal handle: creation options, host callbacks, options and the
 * entry points that create, feed, resize, configure, reset and free it;
 * the records of device attributes, scrollbar, viewport scrolling and the
 * size a size report describes. */
#ifndef TVT_TERMINAL_H
#define TVT_TERMINAL_H

#include "tvt/common.h"
#include "tvt/allocator.h"
#include "tvt/types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TvtTerminalOptions {
  uint16_t cols;
  uint16_t rows;
  uint64_t max_scrollback;
} TvtTerminalOptions;

typedef struct TvtDeviceAttributesPrimary {
  uint16_t conformance_level;
  uint16_t features[64];
  uint64_t num_features;
} TvtDeviceAttributesPrimary;

typedef struct TvtDeviceAttributesSecondary {
  uint16_t device_type;
  uint16_t firmware_version;
  uint16_t rom_cartridge;
} TvtDeviceAttributesSecondary;

typedef struct TvtDeviceAttributesTertiary {
  uint32_t unit_id;
} TvtDeviceAttributesTertiary;

typedef struct TvtDeviceAttributes {
  TvtDeviceAttributesPrimary primary;
  TvtDeviceAttributesSecondary secondary;
  TvtDeviceAttributesTertiary tertiary;
} TvtDeviceAttributes;

typedef struct TvtTerminalScrollbar {
  uint64_t total;
  uint64_t offset;
  uint64_t len;
} TvtTerminalScrollbar;

typedef enum TvtTerminalScrollViewportTag {
  TVT_SCROLL_VIEWPORT_TOP = 0,    /* the top of the scrollback */
  TVT_SCROLL_VIEWPORT_BOTTOM = 1, /* follow the active area */
  TVT_SCROLL_VIEWPORT_DELTA = 2   /* move by value.delta rows; negative moves up */
} TvtTerminalScrollViewportTag;

typedef union TvtTerminalScrollViewportValue {
  int64_t delta;
  uint64_t reserved[2];
} TvtTerminalScrollViewportValue;

typedef struct TvtTerminalScrollViewport {
  TvtTerminalScrollViewportTag tag;
  TvtTerminalScrollViewportValue value;
} TvtTerminalScrollViewport;

typedef struct TvtSizeReportSize {
  uint16_t rows;
  uint16_t columns;
  uint32_t cell_width;
  uint32_t cell_height;
} TvtSizeReportSize;

typedef struct TvtTerminal TvtTerminal;

/* Host callbacks. Each gets the terminal and the user data (key 0) first and
 * runs synchronously inside tvt_terminal_vt_write (or tvt_terminal_resize for
 * the in-band size report). */
typedef void (*TvtTerminalWritePtyFn)(TvtTerminal *terminal, void *userdata, const uint8_t *bytes,
                                      uint64_t len);
typedef void (*TvtTerminalBellFn)(TvtTerminal *terminal, void *userdata);
typedef TvtString (*TvtTerminalEnquiryFn)(TvtTerminal *terminal, void *userdata);
typedef TvtString (*TvtTerminalXtversionFn)(TvtTerminal *terminal, void *userdata);
typedef void (*TvtTerminalTitleChangedFn)(TvtTerminal *terminal, void *userdata);
typedef bool (*TvtTerminalSizeFn)(TvtTerminal *terminal, void *userdata, TvtSizeReportSize *out);
/* *out = 1 means dark, any other value light. */
typedef bool (*TvtTerminalColorSchemeFn)(TvtTerminal *terminal, void *userdata, uint32_t *out);
typedef bool (*TvtTerminalDeviceAttributesFn)(TvtTerminal *terminal, void *userdata,
                                              TvtDeviceAttributes *out);

/* Keys 0-8 take the pointer itself; the others point at the value. */
typedef enum TvtTerminalOption {
  TVT_TERMINAL_OPT_USERDATA = 0,
  TVT_TERMINAL_OPT_WRITE_PTY = 1,
  TVT_TERMINAL_OPT_BELL = 2,
  TVT_TERMINAL_OPT_ENQUIRY = 3,
  TVT_TERMINAL_OPT_XTVERSION = 4,
  TVT_TERMINAL_OPT_TITLE_CHANGED = 5,
  TVT_TERMINAL_OPT_SIZE = 6,
  TVT_TERMINAL_OPT_COLOR_SCHEME = 7,
  TVT_TERMINAL_OPT_DEVICE_ATTRIBUTES = 8,
  TVT_TERMINAL_OPT_TITLE = 9,                         /* TvtString */
  TVT_TERMINAL_OPT_PWD = 10,                          /* TvtString */
  TVT_TERMINAL_OPT_COLOR_FOREGROUND = 11,             /* TvtColorRgb */
  TVT_TERMINAL_OPT_COLOR_BACKGROUND = 12,             /* TvtColorRgb */
  TVT_TERMINAL_OPT_COLOR_CURSOR = 13,                 /* TvtColorRgb */
  TVT_TERMINAL_OPT_COLOR_PALETTE = 14,                /* TvtColorRgb[256] */
  TVT_TERMINAL_OPT_KITTY_IMAGE_STORAGE_LIMIT = 15,    /* uint64_t bytes */
  TVT_TERMINAL_OPT_KITTY_IMAGE_FROM_FILE = 16,        /* bool */
  TVT_TERMINAL_OPT_KITTY_IMAGE_FROM_TEMP_FILE = 17,   /* bool */
  TVT_TERMINAL_OPT_KITTY_IMAGE_FROM_SHARED_MEM = 18,  /* bool */
  TVT_TERMINAL_OPT_APC_MAX_BYTES = 19,                /* uint64_t bytes */
  TVT_TERMINAL_OPT_APC_MAX_BYTES_2 = 20               /* uint64_t bytes, same as 19 */
} TvtTerminalOption;

/* A null allocator selects the C heap. On failure *out is null. */
TVT_API TvtResult tvt_terminal_new(const TvtAllocator *allocator, TvtTerminal **out,
                                   TvtTerminalOptions options);
TVT_API void tvt_terminal_free(TvtTerminal *terminal);
/* Full reset (RIS); the parser state, user data and callbacks stay. */
TVT_API void tvt_terminal_reset(TvtTerminal *terminal);
TVT_API TvtResult tvt_terminal_resize(TvtTerminal *terminal, uint16_t cols, uint16_t rows,
                                      uint32_t cell_width, uint32_t cell_height);
TVT_API TvtResult tvt_terminal_set(TvtTerminal *terminal, TvtTerminalOption option, const void *value);
TVT_API void tvt_terminal_vt_write(TvtTerminal *terminal, const uint8_t *data, size_t len);

/* What tvt_terminal_get reads; the comment names the type out points at. */
typedef enum TvtTerminalData {
  TVT_TERMINAL_DATA_INVALID = 0,
  TVT_TERMINAL_DATA_COLS = 1,                          /* uint16_t */
  TVT_TERMINAL_DATA_ROWS = 2,                          /* uint16_t */
  TVT_TERMINAL_DATA_CURSOR_X = 3,                      /* uint16_t, active area */
  TVT_TERMINAL_DATA_CURSOR_Y = 4,                      /* uint16_t, active area */
  TVT_TERMINAL_DATA_CURSOR_PENDING_WRAP = 5,           /* bool */
  TVT_TERMINAL_DATA_ACTIVE_SCREEN = 6,                 /* int32_t: 0 primary, 1 alternate */
  TVT_TERMINAL_DATA_CURSOR_VISIBLE = 7,                /* bool */
  TVT_TERMINAL_DATA_KITTY_KEYBOARD_FLAGS = 8,          /* uint8_t */
  TVT_TERMINAL_DATA_SCROLLBAR = 9,                     /* TvtTerminalScrollbar */
  TVT_TERMINAL_DATA_CURSOR_STYLE = 10,                 /* TvtStyle */
  TVT_TERMINAL_DATA_MOUSE_TRACKING = 11,               /* bool */
  TVT_TERMINAL_DATA_TITLE = 12,                        /* TvtString, borrowed */
  TVT_TERMINAL_DATA_PWD = 13,                          /* TvtString, borrowed */
  TVT_TERMINAL_DATA_TOTAL_ROWS = 14,                   /* uint64_t */
  TVT_TERMINAL_DATA_SCROLLBACK_ROWS = 15,              /* uint64_t */
  TVT_TERMINAL_DATA_WIDTH_PX = 16,                     /* uint32_t */
  TVT_TERMINAL_DATA_HEIGHT_PX = 17,                    /* uint32_t */
  TVT_TERMINAL_DATA_COLOR_FOREGROUND = 18,             /* TvtColorRgb; TVT_NO_VALUE when unset */
  TVT_TERMINAL_DATA_COLOR_BACKGROUND = 19,             /* TvtColorRgb; TVT_NO_VALUE when unset */
  TVT_TERMINAL_DATA_COLOR_CURSOR = 20,                 /* TvtColorRgb; TVT_NO_VALUE when unset */
  TVT_TERMINAL_DATA_COLOR_PALETTE = 21,                /* TvtColorRgb[256] */
  TVT_TERMINAL_DATA_COLOR_FOREGROUND_DEFAULT = 22,     /* TvtColorRgb; TVT_NO_VALUE when unset */
  TVT_TERMINAL_DATA_COLOR_BACKGROUND_DEFAULT = 23,     /* TvtColorRgb; TVT_NO_VALUE when unset */
  TVT_TERMINAL_DATA_COLOR_CURSOR_DEFAULT = 24,         /* TvtColorRgb; TVT_NO_VALUE when unset */
  TVT_TERMINAL_DATA_COLOR_PALETTE_DEFAULT = 25,        /* TvtColorRgb[256] */
  TVT_TERMINAL_DATA_KITTY_IMAGE_STORAGE_LIMIT = 26,    /* uint64_t bytes */
  TVT_TERMINAL_DATA_KITTY_IMAGE_MEDIUM_FILE = 27,      /* bool */
  TVT_TERMINAL_DATA_KITTY_IMAGE_MEDIUM_TEMP_FILE = 28, /* bool */
  TVT_TERMINAL_DATA_KITTY_IMAGE_MEDIUM_SHARED_MEM = 29,/* bool */
  TVT_TERMINAL_DATA_KITTY_GRAPHICS = 30                /* TvtKittyGraphics* */
} TvtTerminalData;

/* A mode: its number in bits 0-14, bit 15 set for an ANSI mode. */
typedef uint16_t TvtMode;
#define TVT_MODE_ANSI_BIT 0x8000u

/* The getters only read the terminal, so a host callback may call them. */
TVT_API TvtResult tvt_terminal_get(const TvtTerminal *terminal, TvtTerminalData key, void *out);
TVT_API TvtResult tvt_terminal_get_multi(const TvtTerminal *terminal, size_t count, const TvtTerminalData *keys,
                                         void *const *outs, size_t *out_index);
/* Moves the active screen's viewport; a null terminal is ignored. */
TVT_API void tvt_terminal_scroll_viewport(TvtTerminal *terminal, TvtTerminalScrollViewport behavior);
/* TVT_INVALID_VALUE for an unknown mode. Setting writes the mode bit only:
 * none of the effects a program's escape sequence for it would have. */
TVT_API TvtResult tvt_terminal_mode_get(const TvtTerminal *terminal, TvtMode mode, bool *out);
TVT_API TvtResult tvt_terminal_mode_set(TvtTerminal *terminal, TvtMode mode, bool value);

#ifdef __cplusplus
}
#endif

#endif
