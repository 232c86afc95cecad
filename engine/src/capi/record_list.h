/* The one list of the records shared with hosts: name, size and alignment,
 * then every field in declaration order with its offset, size and kind.
 * Layout asserts (C and C++) and tvt_type_json are both expanded from it.
 *
 *   TVT_RECORD_LIST(RECORD)        RECORD(name, size, align, FIELDS)
 *   FIELDS(FIELD)                  FIELD(record, field, offset, size, kind)
 *
 * Kinds: u8 u16 u32 u64 i32 f32 bool pointer enum struct array opaque.
 * Records appear in the order tvt_type_json lists them. Plain preprocessor
 * only, so the C layout test can include it. */
#ifndef TVT_CAPI_RECORD_LIST_H
#define TVT_CAPI_RECORD_LIST_H

/* Describes each shared record once, so that different macros can turn the same rows into checks
   or data. TVT_RECORD_LIST hands RECORD the name of a field macro without expanding it, and RECORD
   then calls that macro with a FIELD of its own choice. record_asserts.h makes compile-time
   asserts this way, and record_layout.h makes arrays. A changed struct must be changed here too,
   or the asserts stop the build. They compare sizes, alignments and offsets but not the kind,
   which has to be kept right by hand. */
#define TVT_RECORD_LIST(RECORD)                                                  \
  RECORD(TvtPoint, 24, 8, TVT_FIELDS_TvtPoint)                                   \
  RECORD(TvtStyle, 72, 8, TVT_FIELDS_TvtStyle)                                   \
  RECORD(TvtString, 16, 8, TVT_FIELDS_TvtString)                                 \
  RECORD(TvtGridRef, 24, 8, TVT_FIELDS_TvtGridRef)                               \
  RECORD(TvtColorRgb, 3, 1, TVT_FIELDS_TvtColorRgb)                              \
  RECORD(TvtSelection, 64, 8, TVT_FIELDS_TvtSelection)                           \
  RECORD(TvtStyleColor, 16, 8, TVT_FIELDS_TvtStyleColor)                         \
  RECORD(TvtMousePosition, 8, 4, TVT_FIELDS_TvtMousePosition)                    \
  RECORD(TvtSizeReportSize, 12, 4, TVT_FIELDS_TvtSizeReportSize)                 \
  RECORD(TvtPointCoordinate, 8, 4, TVT_FIELDS_TvtPointCoordinate)                \
  RECORD(TvtTerminalOptions, 16, 8, TVT_FIELDS_TvtTerminalOptions)               \
  RECORD(TvtDeviceAttributes, 160, 8, TVT_FIELDS_TvtDeviceAttributes)            \
  RECORD(TvtMouseEncoderSize, 40, 8, TVT_FIELDS_TvtMouseEncoderSize)             \
  RECORD(TvtRenderStateColors, 792, 8, TVT_FIELDS_TvtRenderStateColors)          \
  RECORD(TvtTerminalScrollbar, 24, 8, TVT_FIELDS_TvtTerminalScrollbar)           \
  RECORD(TvtFormatterScreenExtra, 16, 8, TVT_FIELDS_TvtFormatterScreenExtra)     \
  RECORD(TvtFormatterTerminalExtra, 32, 8, TVT_FIELDS_TvtFormatterTerminalExtra) \
  RECORD(TvtTerminalScrollViewport, 24, 8, TVT_FIELDS_TvtTerminalScrollViewport) \
  RECORD(TvtDeviceAttributesPrimary, 144, 8, TVT_FIELDS_TvtDeviceAttributesPrimary) \
  RECORD(TvtDeviceAttributesTertiary, 4, 4, TVT_FIELDS_TvtDeviceAttributesTertiary) \
  RECORD(TvtFormatterTerminalOptions, 56, 8, TVT_FIELDS_TvtFormatterTerminalOptions) \
  RECORD(TvtDeviceAttributesSecondary, 6, 2, TVT_FIELDS_TvtDeviceAttributesSecondary)

/* The tag ends at byte 4, but value starts at 8 to meet the record's 8-byte alignment, which gives
   8 + 16 = 24 bytes. */
#define TVT_FIELDS_TvtPoint(FIELD)   \
  FIELD(TvtPoint, tag, 0, 4, enum)   \
  FIELD(TvtPoint, value, 8, 16, opaque)

/* The three 16-byte colors fill bytes 8 to 55 and the eight bools 56 to 63, so underline lands on
   64 without a gap. It ends at 68, and tail padding brings the record to 72. */
#define TVT_FIELDS_TvtStyle(FIELD)                   \
  FIELD(TvtStyle, size, 0, 8, u64)                   \
  FIELD(TvtStyle, fg_color, 8, 16, struct)           \
  FIELD(TvtStyle, bg_color, 24, 16, struct)          \
  FIELD(TvtStyle, underline_color, 40, 16, struct)   \
  FIELD(TvtStyle, bold, 56, 1, bool)                 \
  FIELD(TvtStyle, italic, 57, 1, bool)               \
  FIELD(TvtStyle, faint, 58, 1, bool)                \
  FIELD(TvtStyle, blink, 59, 1, bool)                \
  FIELD(TvtStyle, inverse, 60, 1, bool)              \
  FIELD(TvtStyle, invisible, 61, 1, bool)            \
  FIELD(TvtStyle, strikethrough, 62, 1, bool)        \
  FIELD(TvtStyle, overline, 63, 1, bool)             \
  FIELD(TvtStyle, underline, 64, 4, i32)

/* The 8-byte pointer holds on 64-bit targets only; with 4-byte pointers the size asserts would
   fail. */
#define TVT_FIELDS_TvtString(FIELD)     \
  FIELD(TvtString, ptr, 0, 8, pointer)  \
  FIELD(TvtString, len, 8, 8, u64)

/* The fields end at byte 20, and 4 bytes of tail padding round the record up to 24. */
#define TVT_FIELDS_TvtGridRef(FIELD)      \
  FIELD(TvtGridRef, size, 0, 8, u64)      \
  FIELD(TvtGridRef, node, 8, 8, opaque)   \
  FIELD(TvtGridRef, x, 16, 2, u16)        \
  FIELD(TvtGridRef, y, 18, 2, u16)

/* Byte fields need no alignment, so the record is exactly 3 bytes and colors pack tightly in an
   array. */
#define TVT_FIELDS_TvtColorRgb(FIELD)  \
  FIELD(TvtColorRgb, r, 0, 1, u8)      \
  FIELD(TvtColorRgb, g, 1, 1, u8)      \
  FIELD(TvtColorRgb, b, 2, 1, u8)

/* The two 24-byte ends run from 8 to 56. The bool then ends at 57, and padding takes the record to
   64. */
#define TVT_FIELDS_TvtSelection(FIELD)           \
  FIELD(TvtSelection, size, 0, 8, u64)           \
  FIELD(TvtSelection, start, 8, 24, struct)      \
  FIELD(TvtSelection, end, 32, 24, struct)       \
  FIELD(TvtSelection, rectangle, 56, 1, bool)

/* Four padding bytes follow the tag, so value starts at 8 and the record is 16 bytes. */
#define TVT_FIELDS_TvtStyleColor(FIELD)     \
  FIELD(TvtStyleColor, tag, 0, 4, enum)     \
  FIELD(TvtStyleColor, value, 8, 8, opaque)

/* Two 4-byte floats with no padding, hence alignment 4 rather than 8. */
#define TVT_FIELDS_TvtMousePosition(FIELD)  \
  FIELD(TvtMousePosition, x, 0, 4, f32)     \
  FIELD(TvtMousePosition, y, 4, 4, f32)

/* The two u16 fields share the first 4 bytes, which leaves both u32 fields aligned: 2 + 2 + 4 + 4
   = 12. */
#define TVT_FIELDS_TvtSizeReportSize(FIELD)          \
  FIELD(TvtSizeReportSize, rows, 0, 2, u16)          \
  FIELD(TvtSizeReportSize, columns, 2, 2, u16)       \
  FIELD(TvtSizeReportSize, cell_width, 4, 4, u32)    \
  FIELD(TvtSizeReportSize, cell_height, 8, 4, u32)

/* x takes 2 bytes, and 2 bytes of padding follow so that y is aligned on 4. */
#define TVT_FIELDS_TvtPointCoordinate(FIELD)  \
  FIELD(TvtPointCoordinate, x, 0, 2, u16)     \
  FIELD(TvtPointCoordinate, y, 4, 4, u32)

/* cols and rows end at 4; the u64 needs a multiple of 8, so bytes 4 to 7 are padding. */
#define TVT_FIELDS_TvtTerminalOptions(FIELD)            \
  FIELD(TvtTerminalOptions, cols, 0, 2, u16)            \
  FIELD(TvtTerminalOptions, rows, 2, 2, u16)            \
  FIELD(TvtTerminalOptions, max_scrollback, 8, 8, u64)

/* Nested records appear as one field with their full size. secondary ends at 144 + 6 = 150,
   tertiary moves up to 152 for its 4-byte alignment and ends at 156, and the record rounds up to
   160. If a nested record grows, its row here and the offsets after it must follow. */
#define TVT_FIELDS_TvtDeviceAttributes(FIELD)             \
  FIELD(TvtDeviceAttributes, primary, 0, 144, struct)     \
  FIELD(TvtDeviceAttributes, secondary, 144, 6, struct)   \
  FIELD(TvtDeviceAttributes, tertiary, 152, 4, struct)

/* The leading u64 and eight u32 fields leave no gaps: 8 + 8 * 4 = 40. */
#define TVT_FIELDS_TvtMouseEncoderSize(FIELD)               \
  FIELD(TvtMouseEncoderSize, size, 0, 8, u64)               \
  FIELD(TvtMouseEncoderSize, screen_width, 8, 4, u32)       \
  FIELD(TvtMouseEncoderSize, screen_height, 12, 4, u32)     \
  FIELD(TvtMouseEncoderSize, cell_width, 16, 4, u32)        \
  FIELD(TvtMouseEncoderSize, cell_height, 20, 4, u32)       \
  FIELD(TvtMouseEncoderSize, padding_top, 24, 4, u32)       \
  FIELD(TvtMouseEncoderSize, padding_bottom, 28, 4, u32)    \
  FIELD(TvtMouseEncoderSize, padding_right, 32, 4, u32)     \
  FIELD(TvtMouseEncoderSize, padding_left, 36, 4, u32)

/* The colors have alignment 1, so they follow each other at 8, 11 and 14, and the palette can
   start at 18. It holds 768 / 3 = 256 colors of 3 bytes each and ends at 786, which rounds up to
   792. */
#define TVT_FIELDS_TvtRenderStateColors(FIELD)                  \
  FIELD(TvtRenderStateColors, size, 0, 8, u64)                  \
  FIELD(TvtRenderStateColors, background, 8, 3, struct)         \
  FIELD(TvtRenderStateColors, foreground, 11, 3, struct)        \
  FIELD(TvtRenderStateColors, cursor, 14, 3, struct)            \
  FIELD(TvtRenderStateColors, cursor_has_value, 17, 1, bool)    \
  FIELD(TvtRenderStateColors, palette, 18, 768, array)

/* Three u64 fields back to back, 24 bytes without padding. */
#define TVT_FIELDS_TvtTerminalScrollbar(FIELD)       \
  FIELD(TvtTerminalScrollbar, total, 0, 8, u64)      \
  FIELD(TvtTerminalScrollbar, offset, 8, 8, u64)     \
  FIELD(TvtTerminalScrollbar, len, 16, 8, u64)

/* Six bools end at 14, leaving 2 bytes of tail padding. A further bool at 14 would fit without
   changing the record's size. */
#define TVT_FIELDS_TvtFormatterScreenExtra(FIELD)              \
  FIELD(TvtFormatterScreenExtra, size, 0, 8, u64)              \
  FIELD(TvtFormatterScreenExtra, cursor, 8, 1, bool)           \
  FIELD(TvtFormatterScreenExtra, style, 9, 1, bool)            \
  FIELD(TvtFormatterScreenExtra, hyperlink, 10, 1, bool)       \
  FIELD(TvtFormatterScreenExtra, protection, 11, 1, bool)      \
  FIELD(TvtFormatterScreenExtra, kitty_keyboard, 12, 1, bool)  \
  FIELD(TvtFormatterScreenExtra, charsets, 13, 1, bool)

/* The bools end at 14, and screen starts at 16 because it needs 8-byte alignment. Its 16 bytes are
   the whole of TvtFormatterScreenExtra, so growth there also changes the size given here. */
#define TVT_FIELDS_TvtFormatterTerminalExtra(FIELD)                \
  FIELD(TvtFormatterTerminalExtra, size, 0, 8, u64)                \
  FIELD(TvtFormatterTerminalExtra, palette, 8, 1, bool)            \
  FIELD(TvtFormatterTerminalExtra, modes, 9, 1, bool)              \
  FIELD(TvtFormatterTerminalExtra, scrolling_region, 10, 1, bool)  \
  FIELD(TvtFormatterTerminalExtra, tabstops, 11, 1, bool)          \
  FIELD(TvtFormatterTerminalExtra, pwd, 12, 1, bool)               \
  FIELD(TvtFormatterTerminalExtra, keyboard, 13, 1, bool)          \
  FIELD(TvtFormatterTerminalExtra, screen, 16, 16, struct)

/* Laid out like TvtPoint: a 4-byte tag, 4 bytes of padding, then a 16-byte value. */
#define TVT_FIELDS_TvtTerminalScrollViewport(FIELD)     \
  FIELD(TvtTerminalScrollViewport, tag, 0, 4, enum)     \
  FIELD(TvtTerminalScrollViewport, value, 8, 16, opaque)

/* The array ends at 2 + 128 = 130, so num_features moves up to 136, the next multiple of 8, and
   the record ends at 144. */
#define TVT_FIELDS_TvtDeviceAttributesPrimary(FIELD)                \
  FIELD(TvtDeviceAttributesPrimary, conformance_level, 0, 2, u16)   \
  FIELD(TvtDeviceAttributesPrimary, features, 2, 128, array)        \
  FIELD(TvtDeviceAttributesPrimary, num_features, 136, 8, u64)

/* A single u32, so size and alignment are both 4. */
#define TVT_FIELDS_TvtDeviceAttributesTertiary(FIELD)  \
  FIELD(TvtDeviceAttributesTertiary, unit_id, 0, 4, u32)

/* emit and the two bools end at 14, and extra starts at 16. Its 32 bytes match
   TvtFormatterTerminalExtra and put selection at 48, so growth of that record moves the pointer as
   well. */
#define TVT_FIELDS_TvtFormatterTerminalOptions(FIELD)             \
  FIELD(TvtFormatterTerminalOptions, size, 0, 8, u64)             \
  FIELD(TvtFormatterTerminalOptions, emit, 8, 4, enum)            \
  FIELD(TvtFormatterTerminalOptions, unwrap, 12, 1, bool)         \
  FIELD(TvtFormatterTerminalOptions, trim, 13, 1, bool)           \
  FIELD(TvtFormatterTerminalOptions, extra, 16, 32, struct)       \
  FIELD(TvtFormatterTerminalOptions, selection, 48, 8, pointer)

/* Three u16 fields give 6 bytes with alignment 2, and no tail padding is needed. The last row of a
   field macro has no trailing backslash, so a row added at the end needs one on the line before
   it. */
#define TVT_FIELDS_TvtDeviceAttributesSecondary(FIELD)                \
  FIELD(TvtDeviceAttributesSecondary, device_type, 0, 2, u16)         \
  FIELD(TvtDeviceAttributesSecondary, firmware_version, 2, 2, u16)    \
  FIELD(TvtDeviceAttributesSecondary, rom_cartridge, 4, 2, u16)

#endif
