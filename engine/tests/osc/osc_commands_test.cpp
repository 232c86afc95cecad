/*
 * Checks how the parser turns OSC strings into typed commands: titles, clipboard, prompts,
 * notifications, progress, hyperlinks, text sizing and context signals. Most tests run a table of
 * strings through the fixture, which parses the bytes and casts the result to the expected command
 * type, then compare fields and captured log messages. Failures come in two kinds, told apart by
 * the parser's state after a null result: rejected strings leave it invalid, quietly ignored ones
 * do not.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "osc/osc_test_support.h"
#include "osc/parser.h"
#include "support/log_capture.h"

namespace {

using namespace tvt::osc;
using tvt::testing::LogCapture;
using tvt::testing::parseOsc;

// Parses one string with an allocator, as the terminal's parser has one.
class OscCommands : public ::testing::Test {
 protected:
  Command* parse(std::string_view bytes, std::optional<uint8_t> terminator = 0x07) {
    return parseOsc(parser_, bytes, terminator);
  }
  template <typename T>
  const T* parseAs(std::string_view bytes) {
    // Null means either no command or a command of another type; a test that must tell them apart
    // uses parse and looks at the tag.
    Command* command = parse(bytes);
    if (!command) return nullptr;
    return command->get<T>();
  }
  // The state belongs to the latest parse, so it has to be read after the call; the left-to-right
  // order of && ensures that.
  bool rejected(std::string_view bytes) {
    return parse(bytes) == nullptr && parser_.state() == State::invalid;
  }
  // Covers strings that are recognised well enough not to be an error but produce no command.
  bool quiet(std::string_view bytes) {
    return parse(bytes) == nullptr && parser_.state() != State::invalid;
  }
  // Reads one byte past the view, which is valid just for text that points into the parser's
  // buffer. A default-constructed view has no data pointer and must not be passed. The NUL lets C
  // callers use the field as a string.
  void expectNulAfter(std::string_view text) { EXPECT_EQ(text.data()[text.size()], '\0'); }

  // Comes before the parser, which takes its allocator from here and has to be destroyed first.
  tvt::testing::BudgetAllocator counting_;
  Parser parser_{counting_.get()};
  LogCapture log_;
};

// Just the first semicolon separates: "2;a;b" has the title "a;b". Numbers 0 and 2 both give a
// title command.
TEST_F(OscCommands, TextCommands) {
  struct Case {
    std::string_view bytes;
    CommandTag tag;
    std::string_view text;
  };
  for (const Case& c : {Case{"0;hello", CommandTag::change_window_title, "hello"},
                        Case{"2;a;b", CommandTag::change_window_title, "a;b"},
                        Case{"2;", CommandTag::change_window_title, ""},
                        Case{"1;icon", CommandTag::change_window_icon, "icon"},
                        Case{"7;file://host/tmp", CommandTag::report_pwd, "file://host/tmp"},
                        Case{"22;pointer", CommandTag::mouse_shape, "pointer"}}) {
    Command* command = parse(c.bytes);
    ASSERT_NE(command, nullptr) << c.bytes;
    EXPECT_EQ(command->tag(), c.tag) << c.bytes;
    std::string_view text;
    // The typed getter gives null for a command of another type, so at most one of these assigns
    // the text.
    if (auto* t = command->get<ChangeWindowTitle>()) text = t->title;
    if (auto* t = command->get<ChangeWindowIcon>()) text = t->icon;
    if (auto* t = command->get<ReportPwd>()) text = t->value;
    if (auto* t = command->get<MouseShape>()) text = t->value;
    EXPECT_EQ(text, c.text) << c.bytes;
    expectNulAfter(text);
  }
  // The semicolon is required even for empty text: "2;" is a valid empty title, while "2" is
  // rejected.
  for (std::string_view bytes : {"0", "1", "2", "7", "22"}) EXPECT_TRUE(rejected(bytes)) << bytes;
}

// The kind is one character and defaults to 'c' when empty, so "52;;aGk=" equals "52;c;aGk=" while
// "52;pc;x" is rejected. Both semicolons are needed; later ones belong to the data, which is
// passed on undecoded.
TEST_F(OscCommands, Clipboard) {
  struct Case {
    std::string_view bytes;
    char kind;
    std::string_view data;
  };
  for (const Case& c : {Case{"52;c;aGk=", 'c', "aGk="}, Case{"52;;aGk=", 'c', "aGk="},
                        Case{"52;;", 'c', ""}, Case{"52;p;x;y", 'p', "x;y"}}) {
    const auto* clipboard = parseAs<ClipboardContents>(c.bytes);
    ASSERT_NE(clipboard, nullptr) << c.bytes;
    EXPECT_EQ(clipboard->kind, c.kind) << c.bytes;
    EXPECT_EQ(clipboard->data, c.data) << c.bytes;
    expectNulAfter(clipboard->data);
  }
  for (std::string_view bytes : {"52;pc;x", "52;", "52", "52;c"}) {
    EXPECT_TRUE(rejected(bytes)) << bytes;
  }
}

// One upper-case letter selects the action, and it must be followed by a semicolon or the end, so
// "133;Ax" fails. Options are handed over as raw text. L takes none, which is why "133;L;x" is
// rejected while "133;N;" passes with empty options.
TEST_F(OscCommands, SemanticPrompt) {
  struct Case {
    std::string_view bytes;
    SemanticPromptAction action;
    std::string_view options;
  };
  for (const Case& c :
       {Case{"133;A", SemanticPromptAction::fresh_line_new_prompt, ""},
        Case{"133;B", SemanticPromptAction::end_prompt_start_input, ""},
        Case{"133;C;x=1", SemanticPromptAction::end_input_start_output, "x=1"},
        Case{"133;D;0", SemanticPromptAction::end_command, "0"},
        Case{"133;I", SemanticPromptAction::end_prompt_start_input_terminate_eol, ""},
        Case{"133;L", SemanticPromptAction::fresh_line, ""},
        Case{"133;N;", SemanticPromptAction::new_command, ""},
        Case{"133;P;k=s", SemanticPromptAction::prompt_start, "k=s"}}) {
    const auto* prompt = parseAs<SemanticPrompt>(c.bytes);
    ASSERT_NE(prompt, nullptr) << c.bytes;
    EXPECT_EQ(prompt->action, c.action) << c.bytes;
    EXPECT_EQ(prompt->options_unvalidated, c.options) << c.bytes;
  }
  for (std::string_view bytes : {"133;L;x", "133;Ax", "133;Q", "133;", "133", "133;a"}) {
    EXPECT_TRUE(rejected(bytes)) << bytes;
  }
}

// The title ends at the next semicolon and the body takes the rest, further semicolons included.
// An empty title is allowed; what counts as missing is the semicolon that closes it, so
// "777;notify;Hi" is rejected with the missing-title message.
TEST_F(OscCommands, RxvtNotify) {
  const auto* notify = parseAs<ShowDesktopNotification>("777;notify;Hi;a;b");
  ASSERT_NE(notify, nullptr);
  EXPECT_EQ(notify->title, "Hi");
  EXPECT_EQ(notify->body, "a;b");
  expectNulAfter(notify->title);
  expectNulAfter(notify->body);

  notify = parseAs<ShowDesktopNotification>("777;notify;;b");
  ASSERT_NE(notify, nullptr);
  EXPECT_EQ(notify->title, "");
  EXPECT_EQ(notify->body, "b");
  EXPECT_TRUE(log_.pieces().empty());

  struct Case {
    std::string_view bytes;
    std::string_view message;  // empty: nothing logged
  };
  for (const Case& c : {Case{"777;notify", "rxvt notify extension is missing the title"},
                        Case{"777;notify;", "rxvt notify extension is missing the title"},
                        Case{"777;notify;Hi", "rxvt notify extension is missing the title"},
                        Case{"777;other;x", "unknown rxvt extension: other"}, Case{"777;other", ""},
                        Case{"777", ""}}) {
    log_.clear();
    EXPECT_TRUE(rejected(c.bytes)) << c.bytes;
    EXPECT_EQ(log_.joined(), c.message) << c.bytes;
    // Checks the scope of whatever was logged; for the silent cases the loop has nothing to visit.
    for (const auto& piece : log_.pieces()) EXPECT_EQ(piece.scope, "osc_rxvt_extension");
  }
}

// Text that fits none of the numbered OSC 9 forms falls back to a notification instead of being
// rejected. A near miss keeps its number: "9;4;7" has an unknown progress state, so the body is
// "4;7".
TEST_F(OscCommands, Osc9Notification) {
  for (std::string_view bytes : {"9;hello", "9;", "9;10;4", "9;10;", "9;10x", "9;2", "9;2x",
                                 "9;4;7", "9;1x", "9;4;", "9;3", "9;13"}) {
    const auto* notify = parseAs<ShowDesktopNotification>(bytes);
    ASSERT_NE(notify, nullptr) << bytes;
    EXPECT_EQ(notify->title, "") << bytes;
    // Dropping the two characters "9;" gives the expected body.
    EXPECT_EQ(notify->body, bytes.substr(2)) << bytes;
    expectNulAfter(notify->body);
  }
  EXPECT_TRUE(rejected("9"));
}

// Unusable numbers fall back to 100 ms and large ones are capped at 10000. 70000 does not fit in
// 16 bits and so counts as unusable, giving 100, whereas 65535 fits and is capped. Zero is kept as
// given.
TEST_F(OscCommands, Osc9Sleep) {
  struct Case {
    std::string_view bytes;
    uint16_t ms;
  };
  for (const Case& c : {Case{"9;1;70000", 100}, Case{"9;1;20000", 10000}, Case{"9;1;1_500", 1500},
                        Case{"9;1;", 100}, Case{"9;1;x", 100}, Case{"9;1;_1", 100},
                        Case{"9;1;0", 0}, Case{"9;1;65535", 10000}}) {
    const auto* sleep = parseAs<ConemuSleep>(c.bytes);
    ASSERT_NE(sleep, nullptr) << c.bytes;
    EXPECT_EQ(sleep->duration_ms, c.ms) << c.bytes;
  }
}

// No argument means the same as 1. Values 0 and 1 set both fields, while 2 and 3 set the output
// alone and leave the keyboard empty, meaning unspecified. Text after the digit is ignored, so
// "2xyz" acts as 2.
TEST_F(OscCommands, Osc9XtermEmulation) {
  struct Case {
    std::string_view bytes;
    std::optional<bool> keyboard;
    std::optional<bool> output;
  };
  for (const Case& c :
       {Case{"9;10", true, true}, Case{"9;10;0", false, false}, Case{"9;10;1", true, true},
        Case{"9;10;2", std::nullopt, false}, Case{"9;10;3", std::nullopt, true},
        Case{"9;10;2xyz", std::nullopt, false}}) {
    const auto* emulation = parseAs<ConemuXtermEmulation>(c.bytes);
    ASSERT_NE(emulation, nullptr) << c.bytes;
    EXPECT_EQ(emulation->keyboard, c.keyboard) << c.bytes;
    EXPECT_EQ(emulation->output, c.output) << c.bytes;
  }
}

// The default depends on the state: "9;4;1" reports 0, while "9;4;2" reports no value. A value
// that is present but unreadable, as in "9;4;1;x", gives no value instead of 0. Numbers above 100
// are capped, so 250 becomes 100. Indeterminate and remove discard a supplied number.
TEST_F(OscCommands, Osc9ProgressReport) {
  struct Case {
    std::string_view bytes;
    ProgressState state;
    std::optional<uint8_t> progress;
  };
  for (const Case& c :
       {Case{"9;4;1", ProgressState::set, 0}, Case{"9;4;1;250", ProgressState::set, 100},
        Case{"9;4;1;42", ProgressState::set, 42}, Case{"9;4;1;x", ProgressState::set, std::nullopt},
        Case{"9;4;1;", ProgressState::set, std::nullopt}, Case{"9;4;1x", ProgressState::set, 0},
        Case{"9;4;2", ProgressState::error, std::nullopt}, Case{"9;4;2;7", ProgressState::error, 7},
        Case{"9;4;3;50", ProgressState::indeterminate, std::nullopt},
        Case{"9;4;0;50", ProgressState::remove, std::nullopt},
        Case{"9;4;4;1_0", ProgressState::pause, 10}}) {
    const auto* report = parseAs<ConemuProgressReport>(c.bytes);
    ASSERT_NE(report, nullptr) << c.bytes;
    EXPECT_EQ(report->state, c.state) << c.bytes;
    EXPECT_EQ(report->progress, c.progress) << c.bytes;
  }
}

// These forms pass their text through unchanged, backslashes included. "9;9;" produces the same
// command type as OSC 7, so a consumer handles both in one place.
TEST_F(OscCommands, Osc9TextForms) {
  struct Case {
    std::string_view bytes;
    CommandTag tag;
    std::string_view text;
  };
  for (const Case& c : {Case{"9;11;note", CommandTag::conemu_comment, "note"},
                        Case{"9;2;box", CommandTag::conemu_show_message_box, "box"},
                        Case{"9;2;", CommandTag::conemu_show_message_box, ""},
                        Case{"9;6;macro", CommandTag::conemu_guimacro, "macro"},
                        Case{"9;7;run", CommandTag::conemu_run_process, "run"},
                        Case{"9;8;HOME", CommandTag::conemu_output_environment_variable, "HOME"},
                        Case{"9;9;C:\\dir", CommandTag::report_pwd, "C:\\dir"}}) {
    Command* command = parse(c.bytes);
    ASSERT_NE(command, nullptr) << c.bytes;
    EXPECT_EQ(command->tag(), c.tag) << c.bytes;
    std::string_view text;
    if (auto* t = command->get<ConemuComment>()) text = t->text;
    if (auto* t = command->get<ConemuShowMessageBox>()) text = t->text;
    if (auto* t = command->get<ConemuGuimacro>()) text = t->text;
    if (auto* t = command->get<ConemuRunProcess>()) text = t->text;
    if (auto* t = command->get<ConemuOutputEnvironmentVariable>()) text = t->text;
    if (auto* t = command->get<ReportPwd>()) text = t->value;
    EXPECT_EQ(text, c.text) << c.bytes;
    expectNulAfter(text);
  }
}

TEST_F(OscCommands, Osc9TabTitlePromptAndWait) {
  const auto* tab = parseAs<ConemuChangeTabTitle>("9;3;");
  ASSERT_NE(tab, nullptr);
  // An empty title gives no value at all, which a consumer can tell apart from a title with text.
  EXPECT_FALSE(tab->value.has_value());
  tab = parseAs<ConemuChangeTabTitle>("9;3;name");
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->value, "name");

  // Whatever follows 12 is ignored and does not reach the options, so even "9;123" is a prompt.
  // The same holds for 5 below, where "9;55" is a wait.
  for (std::string_view bytes : {"9;12", "9;12;x", "9;123"}) {
    const auto* prompt = parseAs<SemanticPrompt>(bytes);
    ASSERT_NE(prompt, nullptr) << bytes;
    EXPECT_EQ(prompt->action, SemanticPromptAction::fresh_line_new_prompt);
    EXPECT_EQ(prompt->options_unvalidated, "");
  }
  for (std::string_view bytes : {"9;5", "9;5;x", "9;55"}) {
    EXPECT_NE(parseAs<ConemuWaitInput>(bytes), nullptr) << bytes;
  }
}

TEST_F(OscCommands, Hyperlink) {
  const auto* start = parseAs<HyperlinkStart>("8;;file:///tmp");
  ASSERT_NE(start, nullptr);
  EXPECT_FALSE(start->id.has_value());
  EXPECT_EQ(start->uri, "file:///tmp");
  expectNulAfter(start->uri);

  start = parseAs<HyperlinkStart>("8;id=x:foo=1;file:///tmp");
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->id, "x");
  expectNulAfter(*start->id);
  // An unknown option is logged but costs neither the id nor the link.
  EXPECT_EQ(log_.joined(), "unknown hyperlink option: 'foo'");
  EXPECT_EQ(log_.pieces()[0].scope, "osc_hyperlink");

  struct Case {
    std::string_view bytes;
    std::optional<std::string_view> id;
  };
  // A later id replaces an earlier one, but an empty id is skipped and does not clear it. An
  // option without an equals sign ends the option list: "bare:id=x" gives no id, and
  // "id=x:bare:id=y" keeps "x". The split is at the first equals sign, so "id=a=b" has the id
  // "a=b".
  for (const Case& c : {Case{"8;id=a:id=b;u", "b"}, Case{"8;id=a:id=;u", "a"},
                        Case{"8;id=;u", std::nullopt}, Case{"8;bare:id=x;u", std::nullopt},
                        Case{"8;id=x:bare:id=y;u", "x"}, Case{"8;id=a=b;u", "a=b"}}) {
    start = parseAs<HyperlinkStart>(c.bytes);
    ASSERT_NE(start, nullptr) << c.bytes;
    EXPECT_EQ(start->id, c.id) << c.bytes;
    EXPECT_EQ(start->uri, "u") << c.bytes;
  }

  EXPECT_NE(parseAs<HyperlinkEnd>("8;;"), nullptr);
  EXPECT_NE(parseAs<HyperlinkEnd>("8;foo=1;"), nullptr);
  // An empty URI means the end of a link, and an id makes no sense there, so "8;id=x;" is
  // rejected, though the unrelated "foo=1" above is tolerated.
  for (std::string_view bytes : {"8;id=x;", "8;nope", "8"}) EXPECT_TRUE(rejected(bytes)) << bytes;
}

TEST_F(OscCommands, Iterm2) {
  // The key is matched without regard to case. The colon before the data is required, as
  // "Copy=aGk=" in the list below shows.
  for (std::string_view bytes : {"1337;Copy=:aGk=", "1337;copy=:aGk=", "1337;COPY=:aGk="}) {
    const auto* clipboard = parseAs<ClipboardContents>(bytes);
    ASSERT_NE(clipboard, nullptr) << bytes;
    EXPECT_EQ(clipboard->kind, 'c');
    EXPECT_EQ(clipboard->data, "aGk=");
    expectNulAfter(clipboard->data);
  }
  const auto* pwd = parseAs<ReportPwd>("1337;currentdir=/home/u");
  ASSERT_NE(pwd, nullptr);
  EXPECT_EQ(pwd->value, "/home/u");

  // Unsupported keys, missing values and clipboard queries yield no command yet do not invalidate
  // the parser. The tag is checked too, so that no half-built command is left behind.
  for (std::string_view bytes :
       {"1337;Copy=:?", "1337;Copy=:", "1337;Copy=aGk=", "1337;Copy", "1337;File=x",
        "1337;CurrentDir=", "1337;CurrentDir", "1337;Nope=x", "1337;Cop=x",
        "1337;ShellIntegrationVersionX=1", "1337;"}) {
    EXPECT_TRUE(quiet(bytes)) << bytes;
    EXPECT_EQ(parser_.command().tag(), CommandTag::invalid) << bytes;
  }
  EXPECT_TRUE(rejected("1337"));
}

// A missing payload differs from an empty one: "5522;" has none, while "5522;;" has an empty one.
// The metadata stays unparsed, and semicolons after the second belong to the payload.
TEST_F(OscCommands, KittyClipboard) {
  struct Case {
    std::string_view bytes;
    std::string_view metadata;
    std::optional<std::string_view> payload;
  };
  for (const Case& c :
       {Case{"5522;type=read", "type=read", std::nullopt}, Case{"5522;a;b;c", "a", "b;c"},
        Case{"5522;", "", std::nullopt}, Case{"5522;;", "", ""}}) {
    const auto* kitty = parseAs<KittyClipboardProtocol>(c.bytes);
    ASSERT_NE(kitty, nullptr) << c.bytes;
    EXPECT_EQ(kitty->metadata, c.metadata) << c.bytes;
    EXPECT_EQ(kitty->payload, c.payload) << c.bytes;
    EXPECT_EQ(kitty->terminator, Terminator::bel);
  }
  EXPECT_TRUE(rejected("5522"));
}

TEST_F(OscCommands, TextSizingFields) {
  const auto* sizing = parseAs<KittyTextSizing>("66;s=2:w=3;hi");
  ASSERT_NE(sizing, nullptr);
  EXPECT_EQ(sizing->scale, 2);
  EXPECT_EQ(sizing->width, 3);
  EXPECT_EQ(sizing->text, "hi");
  expectNulAfter(sizing->text);

  // The later of two "s" keys wins, so the scale is 4. A plus sign is accepted, and 15 is the
  // highest numerator that passes, since 16 is refused in the next test.
  sizing = parseAs<KittyTextSizing>("66;n=15:d=+7:v=2:h=1:s=3:s=4;é");
  ASSERT_NE(sizing, nullptr);
  EXPECT_EQ(sizing->numerator, 15);
  EXPECT_EQ(sizing->denominator, 7);
  EXPECT_EQ(sizing->valign, VerticalAlign::center);
  EXPECT_EQ(sizing->halign, HorizontalAlign::right);
  EXPECT_EQ(sizing->scale, 4);
  EXPECT_EQ(sizing->text, "é");

  // With empty metadata the defaults apply: scale 1 and width 0. Width may thus be 0, while a
  // scale of 0 is an invalid value.
  sizing = parseAs<KittyTextSizing>("66;;hi");
  ASSERT_NE(sizing, nullptr);
  EXPECT_EQ(sizing->scale, 1);
  EXPECT_EQ(sizing->width, 0);
  EXPECT_EQ(sizing->valign, VerticalAlign::top);
  EXPECT_EQ(sizing->halign, HorizontalAlign::left);
  EXPECT_TRUE(log_.pieces().empty());
}

// A bad entry is logged and skipped, and the text still comes through. Checks run in order: the
// key's length, then the presence of a value, then the number, then the key's name. So "ss"
// without a value complains about the key, and "x=z" reports a bad value although the key is
// unknown too.
TEST_F(OscCommands, TextSizingMetadataProblemsAreLoggedAndSkipped) {
  struct Case {
    std::string_view bytes;
    std::vector<std::string> messages;
  };
  const std::vector<Case> cases = {
      {"66;s=0;hi", {"invalid value for key 's': error.InvalidValue"}},
      {"66;s=8;hi", {"invalid value for key 's': error.InvalidValue"}},
      {"66;w=8;hi", {"invalid value for key 'w': error.InvalidValue"}},
      {"66;v=3;hi", {"invalid value for key 'v': error.InvalidValue"}},
      {"66;n=16;hi", {"invalid value for key 'n': error.InvalidValue"}},
      {"66;s=;hi", {"invalid value for key 's': error.InvalidValue"}},
      {"66;s=-1;hi", {"invalid value for key 's': error.InvalidValue"}},
      {"66;x=1;hi", {"unknown key: 'x'"}},
      {"66;s;hi", {"missing value"}},
      {"66;ss=1;hi", {"key must be a single character"}},
      {"66;ss;hi", {"key must be a single character"}},
      {"66;=1;hi", {"key must be a single character"}},
      {"66;s=2::w=1;hi", {"key must be a single character"}},
      {"66;x=z:s=3;hi", {"invalid value for key 'x': error.InvalidValue"}},
  };
  for (const Case& c : cases) {
    log_.clear();
    const auto* sizing = parseAs<KittyTextSizing>(c.bytes);
    ASSERT_NE(sizing, nullptr) << c.bytes;
    EXPECT_EQ(sizing->text, "hi");
    // Stops before the loop below could index past the captured messages.
    ASSERT_EQ(log_.pieces().size(), c.messages.size()) << c.bytes;
    for (size_t i = 0; i < c.messages.size(); ++i) {
      EXPECT_EQ(log_.pieces()[i].message, c.messages[i]) << c.bytes;
      EXPECT_EQ(log_.pieces()[i].scope, "kitty_text_sizing");
      EXPECT_EQ(log_.pieces()[i].level, 1u);
    }
  }
  // A refused value leaves the default in place and later keys are still read: "s=0" keeps scale
  // 1, and the width after "s=-0" still becomes 2.
  EXPECT_EQ(parseAs<KittyTextSizing>("66;s=0;hi")->scale, 1);
  EXPECT_EQ(parseAs<KittyTextSizing>("66;x=z:s=3;hi")->scale, 3);
  EXPECT_EQ(parseAs<KittyTextSizing>("66;s=-0:w=2;hi")->width, 2);
}

// Unlike bad metadata, bad text rejects the whole command. The text must be valid UTF-8 without
// control characters: the cases include an encoded U+0085, ESC, DEL, a surrogate, an overlong
// form, a code point above U+10FFFF and a truncated sequence.
TEST_F(OscCommands, TextSizingRejectsBadText) {
  struct Case {
    // An owning string, because some rows are built by concatenation and a view would outlive the
    // temporary.
    std::string bytes;
    std::string_view message;
  };
  const std::vector<Case> cases = {
      {"66;hi", "missing semicolon before payload"},
      {"66;;" + std::string(4097, 'x'), "payload is too long"},
      {"66;;a\xC2\x85", "payload is not escape code safe UTF-8"},
      {"66;;a\x1b", "payload is not escape code safe UTF-8"},
      {"66;;a\x7f", "payload is not escape code safe UTF-8"},
      {"66;;\xC3\x28", "payload is not escape code safe UTF-8"},
      {"66;;\xED\xA0\x80", "payload is not escape code safe UTF-8"},
      {"66;;\xC0\xAF", "payload is not escape code safe UTF-8"},
      {"66;;\xF4\x90\x80\x80", "payload is not escape code safe UTF-8"},
      {"66;;\xE2\x82", "payload is not escape code safe UTF-8"},
  };
  for (const Case& c : cases) {
    log_.clear();
    EXPECT_TRUE(rejected(c.bytes)) << c.bytes;
    EXPECT_EQ(log_.joined(), c.message) << c.bytes;
  }
  log_.clear();
  EXPECT_TRUE(rejected("66"));
  EXPECT_TRUE(log_.pieces().empty());

  // The exact upper bound passes, and 4097 above fails. The limit counts bytes, not characters.
  const std::string longest = "66;;" + std::string(4096, 'x');
  const auto* sizing = parseAs<KittyTextSizing>(longest);
  ASSERT_NE(sizing, nullptr);
  EXPECT_EQ(sizing->text.size(), 4096u);
  EXPECT_NE(parseAs<KittyTextSizing>("66;;\xF0\x9F\x98\x80 \xE2\x82\xAC"), nullptr);
}

// The id takes 1 to 64 bytes and ends at the first semicolon or at the end of the string; what
// follows is kept as raw metadata, empty if absent.
TEST_F(OscCommands, ContextSignal) {
  const auto* signal = parseAs<ContextSignal>("3008;start=abc;k=v");
  ASSERT_NE(signal, nullptr);
  EXPECT_EQ(signal->action, ContextSignalAction::start);
  EXPECT_EQ(signal->id, "abc");
  EXPECT_EQ(signal->metadata, "k=v");

  signal = parseAs<ContextSignal>("3008;end=" + std::string(64, 'i'));
  ASSERT_NE(signal, nullptr);
  EXPECT_EQ(signal->action, ContextSignalAction::end);
  EXPECT_EQ(signal->id.size(), 64u);
  EXPECT_EQ(signal->metadata, "");

  struct Case {
    std::string bytes;
    std::string_view message;
  };
  // "end=" with nothing after it is a missing id, but "start=;x" is an id of length 0, so the
  // messages differ. The prefix is case-sensitive, and an unknown one is quoted up to 10
  // characters: "Start=abcdefghij" is logged as "Start=abcd". Control bytes in the id are reported
  // in hex, and the last two rows are rejected without a message.
  const std::vector<Case> cases = {
      {"3008;end=", "OSC 3008: missing context ID"},
      {"3008;start=;x", "OSC 3008: context ID length 0 out of range (1-64)"},
      {"3008;start=" + std::string(65, 'i'), "OSC 3008: context ID length 65 out of range (1-64)"},
      {"3008;begin=x", "OSC 3008: expected 'start=' or 'end=' prefix, got: begin=x"},
      {"3008;Start=abcdefghij", "OSC 3008: expected 'start=' or 'end=' prefix, got: Start=abcd"},
      {"3008;start=a\x7f", "OSC 3008: invalid character 0x7f in context ID"},
      {"3008;start=a\tb;c", "OSC 3008: invalid character 0x09 in context ID"},
      {"3008;", ""},
      {"3008", ""},
  };
  for (const Case& c : cases) {
    log_.clear();
    EXPECT_TRUE(rejected(c.bytes)) << c.bytes;
    EXPECT_EQ(log_.joined(), c.message) << c.bytes;
    for (const auto& piece : log_.pieces()) EXPECT_EQ(piece.scope, "osc_context_signal");
  }
}

}  // namespace
