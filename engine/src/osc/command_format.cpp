// The text form of a command in log lines: ".{ .tag = payload }", payloads
// written field by field as ".{ .name = value, ... }". Lists are not expanded.
#include <array>
#include <type_traits>

#include "fmt/slice.h"
#include "osc/command.h"
#include "sys/log.h"

namespace tvt::osc {
namespace {

// Indexed by CommandTag. An entry too many does not compile, but one too few leaves an empty name
// at the end.
constexpr std::array<std::string_view, 25> kTagNames = {
    "invalid", "change_window_title", "change_window_icon", "semantic_prompt",
    "clipboard_contents", "report_pwd", "mouse_shape", "color_operation",
    "kitty_color_protocol", "show_desktop_notification", "hyperlink_start",
    "hyperlink_end", "conemu_sleep", "conemu_show_message_box",
    "conemu_change_tab_title", "conemu_progress_report", "conemu_wait_input",
    "conemu_guimacro", "conemu_run_process", "conemu_output_environment_variable",
    "conemu_xterm_emulation", "conemu_comment", "kitty_text_sizing",
    "kitty_clipboard_protocol", "context_signal",
};

// Same order as SemanticPromptAction.
constexpr std::array<std::string_view, 8> kPromptActionNames = {
    "fresh_line", "fresh_line_new_prompt", "new_command", "prompt_start",
    "end_prompt_start_input", "end_prompt_start_input_terminate_eol",
    "end_input_start_output", "end_command",
};

constexpr std::array<std::string_view, 5> kProgressStateNames = {
    "remove", "set", "error", "indeterminate", "pause",
};

// osc_105 has to keep its slot although no command carries it: without it osc_110, value 14, would
// be logged as "osc_111".
constexpr std::array<std::string_view, 24> kColorSourceNames = {
    "osc_4", "osc_5", "osc_10", "osc_11", "osc_12", "osc_13", "osc_14", "osc_15",
    "osc_16", "osc_17", "osc_18", "osc_19", "osc_104", "osc_105", "osc_110", "osc_111",
    "osc_112", "osc_113", "osc_114", "osc_115", "osc_116", "osc_117", "osc_118", "osc_119",
};

// This and the three tables below are indexed by the enum's numeric value, so a reordered enum
// silently logs wrong names.
constexpr std::array<std::string_view, 2> kTerminatorNames = {"st", "bel"};
constexpr std::array<std::string_view, 3> kVerticalAlignNames = {"top", "bottom", "center"};
constexpr std::array<std::string_view, 3> kHorizontalAlignNames = {"left", "right", "center"};
constexpr std::array<std::string_view, 2> kContextActionNames = {"start", "end"};

// The lookup has no bounds check; value must be a real enumerator of the enum the table was
// written for.
template <size_t N, typename E>
std::string_view nameOf(const std::array<std::string_view, N>& names, E value) {
  return names[static_cast<size_t>(value)];
}

// Writes ".{ .a = x, .b = y }": field() per member, then close().
class Record {
 public:
  explicit Record(log::Line& out) : out_(out) {}
  // Returns the line so that the caller can write the value straight after the name. Exactly one
  // value must follow before the next field() or close().
  log::Line& field(std::string_view name) {
    // The opening brace comes with the first field, so a record closed without any field would
    // lack it.
    out_.append(first_ ? ".{ ." : ", .");
    first_ = false;
    out_.append(name);
    out_.append(" = ");
    return out_;
  }
  // Must be called explicitly, as there is no destructor to write the closing brace.
  void close() { out_.append(" }"); }

 private:
  log::Line& out_;
  bool first_ = true;
};

// Texts come out as lists of byte values, "hi" as { 104, 105 }, so control characters in a payload
// do not reach the log raw.
void bytes(log::Line& out, std::string_view value) { fmt::formatSliceU8(out, value); }

// Writes the name with a leading dot, as in ".pause", which sets it apart from text.
void enumName(log::Line& out, std::string_view name) {
  out.append('.');
  out.append(name);
}

// An absent text becomes null, while an empty one is still written as a byte list.
void optionalBytes(log::Line& out, const std::optional<std::string_view>& value) {
  if (value) bytes(out, *value);
  else out.append("null");
}

void optionalBool(log::Line& out, const std::optional<bool>& value) {
  if (value) out.append(*value ? "true" : "false");
  else out.append("null");
}

// One overload per payload type, picked by the visit in Command::format(). Payloads without data
// are written as "void", so the line keeps its ".tag = value" shape.
void writePayload(log::Line& out, const Invalid&) { out.append("void"); }
void writePayload(log::Line& out, const HyperlinkEnd&) { out.append("void"); }
void writePayload(log::Line& out, const ConemuWaitInput&) { out.append("void"); }
// Payloads with a single text are written bare, without a record around them; ReportPwd and
// MouseShape below do get one.
void writePayload(log::Line& out, const ChangeWindowTitle& c) { bytes(out, c.title); }
void writePayload(log::Line& out, const ChangeWindowIcon& c) { bytes(out, c.icon); }
void writePayload(log::Line& out, const ConemuShowMessageBox& c) { bytes(out, c.text); }
void writePayload(log::Line& out, const ConemuGuimacro& c) { bytes(out, c.text); }
void writePayload(log::Line& out, const ConemuRunProcess& c) { bytes(out, c.text); }
void writePayload(log::Line& out, const ConemuOutputEnvironmentVariable& c) { bytes(out, c.text); }
void writePayload(log::Line& out, const ConemuComment& c) { bytes(out, c.text); }

void writePayload(log::Line& out, const SemanticPrompt& c) {
  Record r(out);
  enumName(r.field("action"), nameOf(kPromptActionNames, c.action));
  bytes(r.field("options_unvalidated"), c.options_unvalidated);
  r.close();
}

void writePayload(log::Line& out, const ClipboardContents& c) {
  Record r(out);
  // Logged as a number: the default kind 'c' shows as 99.
  r.field("kind").appendUnsigned(c.kind);
  bytes(r.field("data"), c.data);
  r.close();
}

void writePayload(log::Line& out, const ReportPwd& c) {
  Record r(out);
  bytes(r.field("value"), c.value);
  r.close();
}

void writePayload(log::Line& out, const MouseShape& c) {
  Record r(out);
  bytes(r.field("value"), c.value);
  r.close();
}

void writePayload(log::Line& out, const ColorOperation& c) {
  Record r(out);
  enumName(r.field("op"), nameOf(kColorSourceNames, c.op));
  // The nested record writes to the same line but tracks its own first field. It must be closed
  // before r gets its next field, or the braces would interleave.
  Record requests(r.field("requests"));
  // Stands in for the requests themselves; only their number is logged, so three requests give
  // ".len = 3".
  requests.field("prealloc_segment").append("{ ... }");
  requests.field("dynamic_segments").append("{ ... }");
  requests.field("len").appendUnsigned(c.requests.size());
  requests.close();
  enumName(r.field("terminator"), nameOf(kTerminatorNames, c.terminator));
  r.close();
}

void writePayload(log::Line& out, const KittyColorProtocol& c) {
  Record r(out);
  Record list(r.field("list"));
  list.field("items").append("{ ... }");
  // This is the list's capacity, not the number of items in it.
  list.field("capacity").appendUnsigned(c.list.capacity());
  list.close();
  enumName(r.field("terminator"), nameOf(kTerminatorNames, c.terminator));
  r.close();
}

void writePayload(log::Line& out, const ShowDesktopNotification& c) {
  Record r(out);
  bytes(r.field("title"), c.title);
  bytes(r.field("body"), c.body);
  r.close();
}

void writePayload(log::Line& out, const HyperlinkStart& c) {
  Record r(out);
  optionalBytes(r.field("id"), c.id);
  bytes(r.field("uri"), c.uri);
  r.close();
}

// A sleep of 100 gives ".{ .duration_ms = 100 }".
void writePayload(log::Line& out, const ConemuSleep& c) {
  Record r(out);
  r.field("duration_ms").appendUnsigned(c.duration_ms);
  r.close();
}

// Written like a tagged union: the field name itself tells which form it is, ".value" with the
// title's bytes or ".reset = void". A present but empty title counts as a value.
void writePayload(log::Line& out, const ConemuChangeTabTitle& c) {
  Record r(out);
  if (c.value) bytes(r.field("value"), *c.value);
  else r.field("reset").append("void");
  r.close();
}

void writePayload(log::Line& out, const ConemuProgressReport& c) {
  Record r(out);
  enumName(r.field("state"), nameOf(kProgressStateNames, c.state));
  // The field is written in both cases, so an absent progress reads as null and a reported zero as
  // 0.
  if (c.progress) r.field("progress").appendUnsigned(*c.progress);
  else r.field("progress").append("null");
  r.close();
}

// Either switch can be true, false or null, the last for one the command left out.
void writePayload(log::Line& out, const ConemuXtermEmulation& c) {
  Record r(out);
  optionalBool(r.field("keyboard"), c.keyboard);
  optionalBool(r.field("output"), c.output);
  r.close();
}

// Every field is logged, defaults included, so an untouched scale shows as 1 and an untouched
// width as 0.
void writePayload(log::Line& out, const KittyTextSizing& c) {
  Record r(out);
  r.field("scale").appendUnsigned(c.scale);
  r.field("width").appendUnsigned(c.width);
  r.field("numerator").appendUnsigned(c.numerator);
  r.field("denominator").appendUnsigned(c.denominator);
  enumName(r.field("valign"), nameOf(kVerticalAlignNames, c.valign));
  enumName(r.field("halign"), nameOf(kHorizontalAlignNames, c.halign));
  bytes(r.field("text"), c.text);
  r.close();
}

void writePayload(log::Line& out, const KittyClipboardProtocol& c) {
  Record r(out);
  bytes(r.field("metadata"), c.metadata);
  // null here means that no payload was given.
  optionalBytes(r.field("payload"), c.payload);
  enumName(r.field("terminator"), nameOf(kTerminatorNames, c.terminator));
  r.close();
}

void writePayload(log::Line& out, const ContextSignal& c) {
  Record r(out);
  enumName(r.field("action"), nameOf(kContextActionNames, c.action));
  bytes(r.field("id"), c.id);
  bytes(r.field("metadata"), c.metadata);
  r.close();
}

}  // namespace

// Also used by Command::format(), so both show the same name for a tag.
std::string_view tagName(CommandTag tag) { return nameOf(kTagNames, tag); }

// Appends to the line without clearing it, so a caller may put its own text in front. A
// HyperlinkEnd yields ".{ .hyperlink_end = void }".
void Command::format(log::Line& out) const {
  out.append(".{ .");
  out.append(tagName(tag()));
  out.append(" = ");
  // The overload is resolved at compile time for each alternative, so a payload type added to the
  // variant without a writePayload() fails to build.
  std::visit([&out](const auto& p) { writePayload(out, p); }, this->payload);
  out.append(" }");
}

}  // namespace tvt::osc
