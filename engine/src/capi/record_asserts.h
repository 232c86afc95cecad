/* Compile-time proof that the compiler lays every shared record out as the
 * record list says. Included by the engine (C++) and by the C layout test. */
#ifndef TVT_CAPI_RECORD_ASSERTS_H
#define TVT_CAPI_RECORD_ASSERTS_H

#include <stddef.h>

#include "capi/record_list.h"
#include "tvt/tvt.h"

#ifdef __cplusplus
#define TVT_LAYOUT_ASSERT(cond, what) static_assert(cond, what)
#define TVT_ALIGNOF(type) alignof(type)
#else
#define TVT_LAYOUT_ASSERT(cond, what) _Static_assert(cond, what)
#define TVT_ALIGNOF(type) _Alignof(type)
#endif

#define TVT_ASSERT_FIELD(record, field, at, bytes, kind)                           \
  TVT_LAYOUT_ASSERT(offsetof(record, field) == (at), #record "." #field " offset"); \
  TVT_LAYOUT_ASSERT(sizeof(((record *)0)->field) == (bytes), #record "." #field " size");

#define TVT_ASSERT_RECORD(record, bytes, align, FIELDS)                    \
  TVT_LAYOUT_ASSERT(sizeof(record) == (bytes), #record " size");           \
  TVT_LAYOUT_ASSERT(TVT_ALIGNOF(record) == (align), #record " alignment"); \
  FIELDS(TVT_ASSERT_FIELD)

TVT_RECORD_LIST(TVT_ASSERT_RECORD)

#endif
