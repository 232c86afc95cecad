/* Terminal records: creation options, device attributes, scrollbar,
 * viewport scrolling and the size a size report describes. */
#ifndef TVT_TERMINAL_H
#define TVT_TERMINAL_H

#include "tvt/common.h"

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
  uint8_t features[128];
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

#ifdef __cplusplus
}
#endif

#endif
