/* Shared basics of the engine's C interface: result codes and export macro. */
#ifndef TVT_COMMON_H
#define TVT_COMMON_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define TVT_API __attribute__((visibility("default")))
#else
#define TVT_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t TvtResult;

enum {
  TVT_SUCCESS = 0,
  TVT_OUT_OF_MEMORY = -1,
  TVT_INVALID_VALUE = -2,
  TVT_OUT_OF_SPACE = -3,
  TVT_NO_VALUE = -4
};

#ifdef __cplusplus
}
#endif

#endif
