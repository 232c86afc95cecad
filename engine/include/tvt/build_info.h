/* Facts about this build of the engine: features, version and the layout of
 * every shared record. */
#ifndef TVT_BUILD_INFO_H
#define TVT_BUILD_INFO_H

#include "tvt/common.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum TvtBuildInfo {
  TVT_BUILD_INFO_INVALID = 0,
  TVT_BUILD_INFO_SIMD = 1,              /* bool */
  TVT_BUILD_INFO_KITTY_GRAPHICS = 2,    /* bool */
  TVT_BUILD_INFO_TMUX_CONTROL_MODE = 3, /* bool */
  TVT_BUILD_INFO_OPTIMIZE = 4,          /* int32_t */
  TVT_BUILD_INFO_VERSION_STRING = 5,    /* TvtString */
  TVT_BUILD_INFO_VERSION_MAJOR = 6,     /* uint64_t */
  TVT_BUILD_INFO_VERSION_MINOR = 7,     /* uint64_t */
  TVT_BUILD_INFO_VERSION_PATCH = 8,     /* uint64_t */
  TVT_BUILD_INFO_VERSION_PRE = 9,       /* TvtString */
  TVT_BUILD_INFO_VERSION_BUILD = 10     /* TvtString */
} TvtBuildInfo;

/* Writes the fact for key into out, whose type the key fixes. Key 0, an
 * unknown key or a null out give TVT_INVALID_VALUE. */
TVT_API TvtResult tvt_build_info(TvtBuildInfo key, void *out);

/* Compact JSON describing size, alignment and fields of every shared record.
 * Static, NUL-terminated, owned by the engine. */
TVT_API const char *tvt_type_json(void);

#ifdef __cplusplus
}
#endif

#endif
