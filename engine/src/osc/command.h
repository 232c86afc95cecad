// The command an OSC string yields. Strings point into the parser's capture
// and lists are owned by the parser; both stay valid until its next reset.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "osc/color_request.h"
#include "osc/kitty_color.h"
#include "osc/terminator.h"

namespace tvt::log {
class Line;
}

namespace tvt::osc {

// The order is fixed by kPromptActionNames in command_format.cpp, which is indexed by these
// values.
enum class SemanticPromptAction : uint8_t {
  fresh_line, fresh_line_new_prompt, new_command, prompt_start,
  end_prompt_start_input, end_prompt_start_input_terminate_eol,
  end_input_start_output, end_command,
};

// Also an index into a name table, kProgressStateNames, so new values go in at the same position
// in both.
enum class ProgressState : uint8_t { remove, set, error, indeterminate, pause };

enum class VerticalAlign : uint8_t { top, bottom, center };
enum class HorizontalAlign : uint8_t { left, right, center };

enum class ContextSignalAction : uint8_t { start, end };

// Payloads, one per tag. "text" fields are followed by a NUL in the capture.
struct Invalid {};
struct ChangeWindowTitle { std::string_view title; };
struct ChangeWindowIcon { std::string_view icon; };
// The options are carried as raw text; whoever reads them has to parse them and cope with
// malformed ones.
struct SemanticPrompt {
  SemanticPromptAction action;
  std::string_view options_unvalidated;
};
// kind is the selector byte as received, or 'c' when the payload began with ";"; data is still
// undecoded.
struct ClipboardContents {
  uint8_t kind;
  std::string_view data;
};
struct ReportPwd { std::string_view value; };
struct MouseShape { std::string_view value; };
// requests may be empty, after malformed input or when memory ran out. The list has no destructor
// and a copy shares its blocks, so it must be freed exactly once, through the parser's allocator,
// before this payload is replaced.
struct ColorOperation {
  ColorOperationSource op;
  ColorRequestList requests;
  Terminator terminator;
};
struct KittyColorProtocol {
  KittyColorList list;
  Terminator terminator;
};
struct ShowDesktopNotification {
  std::string_view title;
  std::string_view body;
};
// An absent id is distinct from an empty one, and the log form shows the difference.
struct HyperlinkStart {
  std::optional<std::string_view> id;
  std::string_view uri;
};
struct HyperlinkEnd {};
struct ConemuSleep { uint16_t duration_ms; };
struct ConemuShowMessageBox { std::string_view text; };
// An absent value is the reset form.
struct ConemuChangeTabTitle { std::optional<std::string_view> value; };
// progress is absent when no value applies, which keeps it apart from a reported 0.
struct ConemuProgressReport {
  ProgressState state;
  std::optional<uint8_t> progress;
};
struct ConemuWaitInput {};
struct ConemuGuimacro { std::string_view text; };
struct ConemuRunProcess { std::string_view text; };
struct ConemuOutputEnvironmentVariable { std::string_view text; };
// Each switch has three states: on, off, or not mentioned.
struct ConemuXtermEmulation {
  std::optional<bool> keyboard;
  std::optional<bool> output;
};
struct ConemuComment { std::string_view text; };
struct KittyTextSizing {
  uint8_t scale = 1;
  uint8_t width = 0;
  uint8_t numerator = 0;
  uint8_t denominator = 0;
  VerticalAlign valign = VerticalAlign::top;
  HorizontalAlign halign = HorizontalAlign::left;
  std::string_view text;
};
// payload is optional so that a missing one can be told from one that is present but empty.
struct KittyClipboardProtocol {
  std::string_view metadata;
  std::optional<std::string_view> payload;
  Terminator terminator;
};
struct ContextSignal {
  ContextSignalAction action;
  std::string_view id;
  std::string_view metadata;
};

// Tag numbers are the variant indexes; the C interface reports them as is.
enum class CommandTag : uint8_t {
  // Each name stands at the position of its payload type in CommandPayload; kTagNames follows the
  // same order. Inserting in the middle renumbers every later tag, which changes what the C
  // interface reports.
  invalid, change_window_title, change_window_icon, semantic_prompt,
  clipboard_contents, report_pwd, mouse_shape, color_operation,
  kitty_color_protocol, show_desktop_notification, hyperlink_start,
  hyperlink_end, conemu_sleep, conemu_show_message_box,
  conemu_change_tab_title, conemu_progress_report, conemu_wait_input,
  conemu_guimacro, conemu_run_process, conemu_output_environment_variable,
  conemu_xterm_emulation, conemu_comment, kitty_text_sizing,
  kitty_clipboard_protocol, context_signal,
};

using CommandPayload = std::variant<
    Invalid, ChangeWindowTitle, ChangeWindowIcon, SemanticPrompt,
    ClipboardContents, ReportPwd, MouseShape, ColorOperation,
    KittyColorProtocol, ShowDesktopNotification, HyperlinkStart,
    HyperlinkEnd, ConemuSleep, ConemuShowMessageBox,
    ConemuChangeTabTitle, ConemuProgressReport, ConemuWaitInput,
    ConemuGuimacro, ConemuRunProcess, ConemuOutputEnvironmentVariable,
    ConemuXtermEmulation, ConemuComment, KittyTextSizing,
    KittyClipboardProtocol, ContextSignal>;

// Checks the count only. The order of the variant, the tags and the names has to be kept by hand.
static_assert(std::variant_size_v<CommandPayload> == 25);

// A default-constructed command holds Invalid, the first alternative, so its tag is
// CommandTag::invalid.
struct Command {
  CommandPayload payload;

  // The tag is derived from the variant and not stored, so assigning a payload is enough to change
  // it.
  CommandTag tag() const { return static_cast<CommandTag>(payload.index()); }

  // Null when the command holds another payload type, so callers can test and fetch in one step.
  template <typename T>
  const T* get() const { return std::get_if<T>(&payload); }
  template <typename T>
  T* get() { return std::get_if<T>(&payload); }

  // Appends the log form, ".{ .change_window_title = { 104, 105 } }".
  void format(log::Line& out) const;
};

// The tag's name as log lines show it ("change_window_title", ...).
std::string_view tagName(CommandTag tag);

}  // namespace tvt::osc
