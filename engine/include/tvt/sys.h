/* Process-wide hooks: user data, PNG decoder and the log callback. */
#ifndef TVT_SYS_H
#define TVT_SYS_H

#include "tvt/allocator.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum TvtSysOption {
  TVT_SYS_OPT_USERDATA = 0,
  TVT_SYS_OPT_DECODE_PNG = 1,
  TVT_SYS_OPT_LOG = 2
} TvtSysOption;

typedef enum TvtLogLevel {
  TVT_LOG_LEVEL_ERROR = 0,
  TVT_LOG_LEVEL_WARNING = 1,
  TVT_LOG_LEVEL_INFO = 2,
  TVT_LOG_LEVEL_DEBUG = 3
} TvtLogLevel;

typedef void (*TvtLogFn)(void *userdata, uint32_t level, const uint8_t *scope, size_t scope_len,
                         const uint8_t *message, size_t message_len);

typedef struct TvtDecodedImage {
  uint32_t width;
  uint32_t height;
  uint8_t *data;
  uint64_t data_len;
} TvtDecodedImage;

typedef bool (*TvtDecodePngFn)(void *userdata, const TvtAllocator *allocator, const uint8_t *data,
                               size_t data_len, TvtDecodedImage *out);

/* Stores a hook; unknown options give TVT_INVALID_VALUE and change nothing.
 * For USERDATA value is the pointer itself; for the others a function
 * pointer cast to void * (or null to remove it). */
TVT_API TvtResult tvt_sys_set(TvtSysOption option, const void *value);

/* A ready-made TvtLogFn writing one line per call to standard error. */
TVT_API void tvt_sys_log_stderr(void *userdata, uint32_t level, const uint8_t *scope,
                                size_t scope_len, const uint8_t *message, size_t message_len);

#ifdef __cplusplus
}
#endif

#endif
