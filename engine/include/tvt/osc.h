/* Standalone OSC parser: feed the bytes of one OSC string (between ESC ] and
 * its terminator), end it, and read the command it yields.
 *
 * Per string: tvt_osc_reset (not needed before the first), tvt_osc_next for
 * each byte, tvt_osc_end. The command and every string it points to live
 * until the next tvt_osc_reset, tvt_osc_next or tvt_osc_free. */
#ifndef TVT_OSC_H
#define TVT_OSC_H

#include "tvt/allocator.h"
#include "tvt/common.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TvtOscParser TvtOscParser;
typedef struct TvtOscCommand TvtOscCommand;

typedef int TvtOscCommandType;
enum {
  TVT_OSC_COMMAND_INVALID = 0,
  TVT_OSC_COMMAND_CHANGE_WINDOW_TITLE = 1,
  TVT_OSC_COMMAND_CHANGE_WINDOW_ICON = 2,
  TVT_OSC_COMMAND_SEMANTIC_PROMPT = 3,
  TVT_OSC_COMMAND_CLIPBOARD_CONTENTS = 4,
  TVT_OSC_COMMAND_REPORT_PWD = 5,
  TVT_OSC_COMMAND_MOUSE_SHAPE = 6,
  TVT_OSC_COMMAND_COLOR_OPERATION = 7,
  TVT_OSC_COMMAND_KITTY_COLOR_PROTOCOL = 8,
  TVT_OSC_COMMAND_SHOW_DESKTOP_NOTIFICATION = 9,
  TVT_OSC_COMMAND_HYPERLINK_START = 10,
  TVT_OSC_COMMAND_HYPERLINK_END = 11,
  TVT_OSC_COMMAND_CONEMU_SLEEP = 12,
  TVT_OSC_COMMAND_CONEMU_SHOW_MESSAGE_BOX = 13,
  TVT_OSC_COMMAND_CONEMU_CHANGE_TAB_TITLE = 14,
  TVT_OSC_COMMAND_CONEMU_PROGRESS_REPORT = 15,
  TVT_OSC_COMMAND_CONEMU_WAIT_INPUT = 16,
  TVT_OSC_COMMAND_CONEMU_GUIMACRO = 17,
  TVT_OSC_COMMAND_CONEMU_RUN_PROCESS = 18,
  TVT_OSC_COMMAND_CONEMU_OUTPUT_ENVIRONMENT_VARIABLE = 19,
  TVT_OSC_COMMAND_CONEMU_XTERM_EMULATION = 20,
  TVT_OSC_COMMAND_CONEMU_COMMENT = 21,
  TVT_OSC_COMMAND_KITTY_TEXT_SIZING = 22,
  TVT_OSC_COMMAND_KITTY_CLIPBOARD_PROTOCOL = 23,
  TVT_OSC_COMMAND_CONTEXT_SIGNAL = 24
};

typedef int TvtOscCommandData;
enum {
  TVT_OSC_DATA_INVALID = 0,
  /* const char*: the NUL-terminated title of a CHANGE_WINDOW_TITLE command. */
  TVT_OSC_DATA_WINDOW_TITLE = 1
};

/* allocator may be null (the C heap). TVT_OUT_OF_MEMORY leaves out untouched. */
TVT_API TvtResult tvt_osc_new(const TvtAllocator *allocator, TvtOscParser **out);
/* null is ignored. */
TVT_API void tvt_osc_free(TvtOscParser *parser);
TVT_API void tvt_osc_reset(TvtOscParser *parser);
TVT_API void tvt_osc_next(TvtOscParser *parser, uint8_t byte);
/* terminator: 0x07 for BEL, else the byte that ended the string. Null when
 * the string yields no command. */
TVT_API TvtOscCommand *tvt_osc_end(TvtOscParser *parser, uint8_t terminator);
/* null gives TVT_OSC_COMMAND_INVALID. */
TVT_API TvtOscCommandType tvt_osc_command_type(const TvtOscCommand *command);
/* Stores the datum key names into out and returns true; false (out untouched)
 * when the command (or null) has no such datum. */
TVT_API bool tvt_osc_command_data(const TvtOscCommand *command, TvtOscCommandData key, void *out);

#ifdef __cplusplus
}
#endif

#endif
