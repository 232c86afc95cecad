/* Key events and the key encoder: the host describes a keystroke and the
 * encoder turns it into the bytes a program expects under the terminal's
 * keyboard modes (legacy xterm sequences or the kitty keyboard protocol). */
#ifndef TVT_INCLUDE_KEY_H
#define TVT_INCLUDE_KEY_H

#include "tvt/allocator.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TvtTerminal TvtTerminal;

/* The physical key, numbered after the UI Events key codes. Values 108 to
 * 119 are the keypad's navigation keys (keypad keys with NumLock off). */
typedef int32_t TvtKey;
enum {
  TVT_KEY_UNIDENTIFIED = 0,
  TVT_KEY_BACKQUOTE = 1,
  TVT_KEY_BACKSLASH = 2,
  TVT_KEY_BRACKET_LEFT = 3,
  TVT_KEY_BRACKET_RIGHT = 4,
  TVT_KEY_COMMA = 5,
  TVT_KEY_DIGIT_0 = 6,
  TVT_KEY_DIGIT_1 = 7,
  TVT_KEY_DIGIT_2 = 8,
  TVT_KEY_DIGIT_3 = 9,
  TVT_KEY_DIGIT_4 = 10,
  TVT_KEY_DIGIT_5 = 11,
  TVT_KEY_DIGIT_6 = 12,
  TVT_KEY_DIGIT_7 = 13,
  TVT_KEY_DIGIT_8 = 14,
  TVT_KEY_DIGIT_9 = 15,
  TVT_KEY_EQUAL = 16,
  TVT_KEY_INTL_BACKSLASH = 17,
  TVT_KEY_INTL_RO = 18,
  TVT_KEY_INTL_YEN = 19,
  TVT_KEY_A = 20,
  TVT_KEY_B = 21,
  TVT_KEY_C = 22,
  TVT_KEY_D = 23,
  TVT_KEY_E = 24,
  TVT_KEY_F = 25,
  TVT_KEY_G = 26,
  TVT_KEY_H = 27,
  TVT_KEY_I = 28,
  TVT_KEY_J = 29,
  TVT_KEY_K = 30,
  TVT_KEY_L = 31,
  TVT_KEY_M = 32,
  TVT_KEY_N = 33,
  TVT_KEY_O = 34,
  TVT_KEY_P = 35,
  TVT_KEY_Q = 36,
  TVT_KEY_R = 37,
  TVT_KEY_S = 38,
  TVT_KEY_T = 39,
  TVT_KEY_U = 40,
  TVT_KEY_V = 41,
  TVT_KEY_W = 42,
  TVT_KEY_X = 43,
  TVT_KEY_Y = 44,
  TVT_KEY_Z = 45,
  TVT_KEY_MINUS = 46,
  TVT_KEY_PERIOD = 47,
  TVT_KEY_QUOTE = 48,
  TVT_KEY_SEMICOLON = 49,
  TVT_KEY_SLASH = 50,
  TVT_KEY_ALT_LEFT = 51,
  TVT_KEY_ALT_RIGHT = 52,
  TVT_KEY_BACKSPACE = 53,
  TVT_KEY_CAPS_LOCK = 54,
  TVT_KEY_CONTEXT_MENU = 55,
  TVT_KEY_CONTROL_LEFT = 56,
  TVT_KEY_CONTROL_RIGHT = 57,
  TVT_KEY_ENTER = 58,
  TVT_KEY_META_LEFT = 59,
  TVT_KEY_META_RIGHT = 60,
  TVT_KEY_SHIFT_LEFT = 61,
  TVT_KEY_SHIFT_RIGHT = 62,
  TVT_KEY_SPACE = 63,
  TVT_KEY_TAB = 64,
  TVT_KEY_CONVERT = 65,
  TVT_KEY_KANA_MODE = 66,
  TVT_KEY_NON_CONVERT = 67,
  TVT_KEY_DELETE = 68,
  TVT_KEY_END = 69,
  TVT_KEY_HELP = 70,
  TVT_KEY_HOME = 71,
  TVT_KEY_INSERT = 72,
  TVT_KEY_PAGE_DOWN = 73,
  TVT_KEY_PAGE_UP = 74,
  TVT_KEY_ARROW_DOWN = 75,
  TVT_KEY_ARROW_LEFT = 76,
  TVT_KEY_ARROW_RIGHT = 77,
  TVT_KEY_ARROW_UP = 78,
  TVT_KEY_NUM_LOCK = 79,
  TVT_KEY_NUMPAD_0 = 80,
  TVT_KEY_NUMPAD_1 = 81,
  TVT_KEY_NUMPAD_2 = 82,
  TVT_KEY_NUMPAD_3 = 83,
  TVT_KEY_NUMPAD_4 = 84,
  TVT_KEY_NUMPAD_5 = 85,
  TVT_KEY_NUMPAD_6 = 86,
  TVT_KEY_NUMPAD_7 = 87,
  TVT_KEY_NUMPAD_8 = 88,
  TVT_KEY_NUMPAD_9 = 89,
  TVT_KEY_NUMPAD_ADD = 90,
  TVT_KEY_NUMPAD_BACKSPACE = 91,
  TVT_KEY_NUMPAD_CLEAR = 92,
  TVT_KEY_NUMPAD_CLEAR_ENTRY = 93,
  TVT_KEY_NUMPAD_COMMA = 94,
  TVT_KEY_NUMPAD_DECIMAL = 95,
  TVT_KEY_NUMPAD_DIVIDE = 96,
  TVT_KEY_NUMPAD_ENTER = 97,
  TVT_KEY_NUMPAD_EQUAL = 98,
  TVT_KEY_NUMPAD_MEMORY_ADD = 99,
  TVT_KEY_NUMPAD_MEMORY_CLEAR = 100,
  TVT_KEY_NUMPAD_MEMORY_RECALL = 101,
  TVT_KEY_NUMPAD_MEMORY_STORE = 102,
  TVT_KEY_NUMPAD_MEMORY_SUBTRACT = 103,
  TVT_KEY_NUMPAD_MULTIPLY = 104,
  TVT_KEY_NUMPAD_PAREN_LEFT = 105,
  TVT_KEY_NUMPAD_PAREN_RIGHT = 106,
  TVT_KEY_NUMPAD_SUBTRACT = 107,
  TVT_KEY_NUMPAD_SEPARATOR = 108,
  TVT_KEY_NUMPAD_UP = 109,
  TVT_KEY_NUMPAD_DOWN = 110,
  TVT_KEY_NUMPAD_RIGHT = 111,
  TVT_KEY_NUMPAD_LEFT = 112,
  TVT_KEY_NUMPAD_BEGIN = 113,
  TVT_KEY_NUMPAD_HOME = 114,
  TVT_KEY_NUMPAD_END = 115,
  TVT_KEY_NUMPAD_INSERT = 116,
  TVT_KEY_NUMPAD_DELETE = 117,
  TVT_KEY_NUMPAD_PAGE_UP = 118,
  TVT_KEY_NUMPAD_PAGE_DOWN = 119,
  TVT_KEY_ESCAPE = 120,
  TVT_KEY_F1 = 121,
  TVT_KEY_F2 = 122,
  TVT_KEY_F3 = 123,
  TVT_KEY_F4 = 124,
  TVT_KEY_F5 = 125,
  TVT_KEY_F6 = 126,
  TVT_KEY_F7 = 127,
  TVT_KEY_F8 = 128,
  TVT_KEY_F9 = 129,
  TVT_KEY_F10 = 130,
  TVT_KEY_F11 = 131,
  TVT_KEY_F12 = 132,
  TVT_KEY_F13 = 133,
  TVT_KEY_F14 = 134,
  TVT_KEY_F15 = 135,
  TVT_KEY_F16 = 136,
  TVT_KEY_F17 = 137,
  TVT_KEY_F18 = 138,
  TVT_KEY_F19 = 139,
  TVT_KEY_F20 = 140,
  TVT_KEY_F21 = 141,
  TVT_KEY_F22 = 142,
  TVT_KEY_F23 = 143,
  TVT_KEY_F24 = 144,
  TVT_KEY_F25 = 145,
  TVT_KEY_FN = 146,
  TVT_KEY_FN_LOCK = 147,
  TVT_KEY_PRINT_SCREEN = 148,
  TVT_KEY_SCROLL_LOCK = 149,
  TVT_KEY_PAUSE = 150,
  TVT_KEY_BROWSER_BACK = 151,
  TVT_KEY_BROWSER_FAVORITES = 152,
  TVT_KEY_BROWSER_FORWARD = 153,
  TVT_KEY_BROWSER_HOME = 154,
  TVT_KEY_BROWSER_REFRESH = 155,
  TVT_KEY_BROWSER_SEARCH = 156,
  TVT_KEY_BROWSER_STOP = 157,
  TVT_KEY_EJECT = 158,
  TVT_KEY_LAUNCH_APP_1 = 159,
  TVT_KEY_LAUNCH_APP_2 = 160,
  TVT_KEY_LAUNCH_MAIL = 161,
  TVT_KEY_MEDIA_PLAY_PAUSE = 162,
  TVT_KEY_MEDIA_SELECT = 163,
  TVT_KEY_MEDIA_STOP = 164,
  TVT_KEY_MEDIA_TRACK_NEXT = 165,
  TVT_KEY_MEDIA_TRACK_PREVIOUS = 166,
  TVT_KEY_POWER = 167,
  TVT_KEY_SLEEP = 168,
  TVT_KEY_AUDIO_VOLUME_DOWN = 169,
  TVT_KEY_AUDIO_VOLUME_MUTE = 170,
  TVT_KEY_AUDIO_VOLUME_UP = 171,
  TVT_KEY_WAKE_UP = 172,
  TVT_KEY_COPY = 173,
  TVT_KEY_CUT = 174,
  TVT_KEY_PASTE = 175
};

typedef int32_t TvtKeyAction;
enum { TVT_KEY_ACTION_RELEASE = 0, TVT_KEY_ACTION_PRESS = 1, TVT_KEY_ACTION_REPEAT = 2 };

/* Modifier bits, shared by key and mouse events; other bits are ignored. */
typedef uint16_t TvtMods;
enum {
  TVT_MODS_SHIFT = 1 << 0,
  TVT_MODS_CTRL = 1 << 1,
  TVT_MODS_ALT = 1 << 2,
  TVT_MODS_SUPER = 1 << 3,
  TVT_MODS_CAPS_LOCK = 1 << 4,
  TVT_MODS_NUM_LOCK = 1 << 5
};

/* Kitty keyboard protocol flags (TVT_KEY_ENCODER_OPT_KITTY_FLAGS). */
enum {
  TVT_KITTY_KEY_DISAMBIGUATE = 1,
  TVT_KITTY_KEY_REPORT_EVENTS = 2,
  TVT_KITTY_KEY_REPORT_ALTERNATES = 4,
  TVT_KITTY_KEY_REPORT_ALL = 8,
  TVT_KITTY_KEY_REPORT_ASSOCIATED = 16
};

typedef struct TvtKeyEvent TvtKeyEvent;
typedef struct TvtKeyEncoder TvtKeyEncoder;

/* A new event: action PRESS, key UNIDENTIFIED, no text, no modifiers. */
TVT_API TvtResult tvt_key_event_new(const TvtAllocator *allocator, TvtKeyEvent **out);
TVT_API void tvt_key_event_free(TvtKeyEvent *event);

TVT_API void tvt_key_event_set_action(TvtKeyEvent *event, TvtKeyAction action);
TVT_API TvtKeyAction tvt_key_event_get_action(const TvtKeyEvent *event);
TVT_API void tvt_key_event_set_key(TvtKeyEvent *event, TvtKey key);
TVT_API TvtKey tvt_key_event_get_key(const TvtKeyEvent *event);
TVT_API void tvt_key_event_set_mods(TvtKeyEvent *event, TvtMods mods);
TVT_API TvtMods tvt_key_event_get_mods(const TvtKeyEvent *event);
/* The modifiers the keyboard layout used to produce the text. */
TVT_API void tvt_key_event_set_consumed_mods(TvtKeyEvent *event, TvtMods mods);
TVT_API TvtMods tvt_key_event_get_consumed_mods(const TvtKeyEvent *event);
/* An input-method composition is under way. */
TVT_API void tvt_key_event_set_composing(TvtKeyEvent *event, bool composing);
TVT_API bool tvt_key_event_get_composing(const TvtKeyEvent *event);
/* The character the key produces without modifiers (0: none); kept as 21
 * bits. */
TVT_API void tvt_key_event_set_unshifted_codepoint(TvtKeyEvent *event, uint32_t codepoint);
TVT_API uint32_t tvt_key_event_get_unshifted_codepoint(const TvtKeyEvent *event);
/* The text the layout produced. Borrowed: it must stay valid until the
 * event's text is next set or the event is freed. Null sets empty text. */
TVT_API void tvt_key_event_set_utf8(TvtKeyEvent *event, const char *utf8, size_t len);
/* Null when the text is empty; the length goes to len when not null. */
TVT_API const char *tvt_key_event_get_utf8(const TvtKeyEvent *event, size_t *len);

typedef int32_t TvtKeyEncoderOption;
enum {
  TVT_KEY_ENCODER_OPT_CURSOR_KEY_APPLICATION = 0,    /* bool, DEC mode 1 */
  TVT_KEY_ENCODER_OPT_KEYPAD_KEY_APPLICATION = 1,    /* bool, DEC mode 66 */
  TVT_KEY_ENCODER_OPT_IGNORE_KEYPAD_WITH_NUMLOCK = 2, /* bool, DEC mode 1035 */
  TVT_KEY_ENCODER_OPT_ALT_ESC_PREFIX = 3,            /* bool, DEC mode 1036 */
  TVT_KEY_ENCODER_OPT_MODIFY_OTHER_KEYS_STATE_2 = 4, /* bool */
  TVT_KEY_ENCODER_OPT_KITTY_FLAGS = 5,               /* uint8_t, low 5 bits kept */
  TVT_KEY_ENCODER_OPT_MACOS_OPTION_AS_ALT = 6,       /* int32_t, stored only */
  TVT_KEY_ENCODER_OPT_BACKARROW_KEY_MODE = 7         /* bool, DEC mode 67 */
};

/* A new encoder with every option off. */
TVT_API TvtResult tvt_key_encoder_new(const TvtAllocator *allocator, TvtKeyEncoder **out);
TVT_API void tvt_key_encoder_free(TvtKeyEncoder *encoder);
/* value points to the option's type; null values and unknown options are
 * ignored. */
TVT_API void tvt_key_encoder_setopt(TvtKeyEncoder *encoder, TvtKeyEncoderOption option,
                                    const void *value);
/* Sets every option from the terminal's current modes and keyboard flags;
 * null arguments are ignored. */
TVT_API void tvt_key_encoder_setopt_from_terminal(TvtKeyEncoder *encoder,
                                                  const TvtTerminal *terminal);
/* Writes the bytes for the event: TVT_SUCCESS with the length written, or
 * TVT_OUT_OF_SPACE with the length needed (out may then hold a partial
 * prefix). Null encoder, event or out_len give TVT_INVALID_VALUE. */
TVT_API TvtResult tvt_key_encoder_encode(const TvtKeyEncoder *encoder, const TvtKeyEvent *event,
                                         uint8_t *out, size_t out_capacity, size_t *out_len);

#ifdef __cplusplus
}
#endif

#endif
