// The record list as C++ data: what tvt_type_json describes.
#pragma once

#include <cstddef>
#include <iterator>
#include <span>
#include <string_view>

#include "capi/record_list.h"

namespace tvt::capi {

// Expands the record list into constexpr arrays that code can walk at run time. Each record gets a
// field array first, then an entry in kRecordLayouts whose span points at it. Sizes and offsets
// are copied from the list, not measured, so they rely on the layout asserts.
struct FieldLayout {
  std::string_view name;
  size_t offset;
  size_t size;
  std::string_view kind;
};

struct RecordLayout {
  std::string_view name;
  size_t size;
  size_t align;
  std::span<const FieldLayout> fields;
};

namespace detail {
#define TVT_FIELD_LAYOUT(record, field, at, bytes, kind) FieldLayout{#field, at, bytes, #kind},
// The array name is built from the record name, as in kTvtPointFields, and kRecordLayouts rebuilds
// it the same way.
#define TVT_RECORD_FIELDS(record, bytes, align, FIELDS) \
  inline constexpr FieldLayout k##record##Fields[] = {FIELDS(TVT_FIELD_LAYOUT)};
TVT_RECORD_LIST(TVT_RECORD_FIELDS)
#undef TVT_RECORD_FIELDS
#undef TVT_FIELD_LAYOUT
}  // namespace detail

#define TVT_RECORD_LAYOUT(record, bytes, align, FIELDS) \
  RecordLayout{#record, bytes, align, detail::k##record##Fields},
inline constexpr RecordLayout kRecordLayouts[] = {TVT_RECORD_LIST(TVT_RECORD_LAYOUT)};
#undef TVT_RECORD_LAYOUT

}  // namespace tvt::capi
