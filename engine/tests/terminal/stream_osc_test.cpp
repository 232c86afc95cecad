// OSC commands fed as bytes: titles, pointer shapes, palette and dynamic
// colours, hyperlinks and prompt marks; none of them answers.
#include "terminal/stream_fixture.h"

namespace tvt::testing {
namespace {

using OscTest = StreamTest;

// Writes complete OSC strings, ended by BEL or by ESC \, and then reads the state they should have
// changed: title, pointer shape, colours, and the marks on cells and cursor. Setting a value and
// undoing it are mostly tested in one sequence of writes, so later checks rely on earlier ones.
// Refused input is tested against a value stored before, which must survive. The dirty flag of the
// palette is cleared by hand wherever a test needs to see whether a command raises it.
TEST_F(OscTest, TitleIsStoredAndTheHostTold) {
  write("\x1b]2;hello\x07");
  EXPECT_EQ(terminal().title.text(), "hello");
  EXPECT_EQ(host_.titles_changed, 1);
  write("\x1b]0;h\xc3\xa9\x1b\\");
  EXPECT_EQ(terminal().title.text(), "h\xc3\xa9");
  EXPECT_EQ(host_.titles_changed, 2);
  // An empty title is a real change: it clears the stored text and the host is told about it.
  write("\x1b]2;\x07");
  EXPECT_TRUE(terminal().title.empty());
  EXPECT_EQ(host_.titles_changed, 3);
}

TEST_F(OscTest, MalformedUtf8TitleIsRefused) {
  write("\x1b]2;old\x07");
  // In turn: a lead byte without its continuation, an encoded surrogate, an overlong slash, a
  // value above U+10FFFF, a lone continuation byte, and a character cut short by the end of the
  // title.
  for (const char* bad : {"\xc3\x28", "\xed\xa0\x80", "\xc0\xaf", "\xf4\x90\x80\x80", "\x80", "ab\xe2\x82"}) {
    EXPECT_EQ(logOf(std::string("\x1b]2;") + bad + "\x07"), "change title request: invalid utf-8, ignoring request")
        << bad;
    EXPECT_EQ(terminal().title.text(), "old");
  }
  // The one notification is for "old"; refused titles do not reach the host.
  EXPECT_EQ(host_.titles_changed, 1);
}

TEST_F(OscTest, LongTitlesAreCutOnACharacterBoundary) {
  struct Case {
    std::string title;
    size_t kept;
  };
  const std::string euro = "\xe2\x82\xac";
  // The limit is 1024 bytes, not characters, and a title of exactly that length passes without a
  // warning. After 1021 letters the three bytes of the euro sign end at byte 1024, so it is kept
  // whole.
  const Case cases[] = {
      {std::string(1500, 'a'), 1024},
      {std::string(1024, 'a'), 1024},
      // The 1024th byte is the middle of a euro sign: the whole sign goes.
      {std::string(1022, 'a') + euro + "tail", 1022},
      {std::string(1021, 'a') + euro + "tail", 1024},
  };
  for (const Case& c : cases) {
    const std::string log = logOf("\x1b]2;" + c.title + "\x07");
    EXPECT_EQ(terminal().title.text(), c.title.substr(0, c.kept)) << c.title.size();
    // The warning gives the length before the cut, and the cut title is still stored.
    if (c.title.size() > 1024) {
      EXPECT_EQ(log, "title length " + std::to_string(c.title.size()) + " exceeds max length 1024, truncating");
    } else {
      EXPECT_EQ(log, "");
    }
  }
}

TEST_F(OscTest, IconAndOtherCommandsChangeNothing) {
  // The icon name is logged but must not end up as the window title.
  EXPECT_EQ(logOf("\x1b]1;icon\x07"), "OSC 1 (change icon) received and ignored icon=icon");
  write("\x1b]7;file://host/tmp\x07\x1b]9;text\x07\x1b]52;c;aGk=\x07");
  EXPECT_TRUE(terminal().title.empty());
  EXPECT_TRUE(terminal().pwd.empty());
  EXPECT_TRUE(host_.replies.empty());
  // An empty screen shows that no payload leaked out as printed text.
  EXPECT_EQ(screenText(), "");
}

TEST_F(OscTest, PointerShapes) {
  struct Case {
    const char* name;
    uint32_t shape;
  };
  // Some names are aliases for one shape, such as "hand" for "pointer" and "left_ptr" for
  // "default". Keep "context-menu" last: the loop over unknown names expects its shape, 1, to be
  // left in place.
  const Case cases[] = {{"pointer", 3}, {"hand", 3}, {"default", 0}, {"left_ptr", 0}, {"bottom_right_corner", 26},
                        {"zoom-out", 33}, {"fleur", 17}, {"context-menu", 1}};
  for (const Case& c : cases) {
    write(std::string("\x1b]22;") + c.name + "\x07");
    EXPECT_EQ(terminal().mouse_shape, c.shape) << c.name;
  }
  // Names are matched whole and by case: "Pointer" differs in one capital and the last name is a
  // known one with a letter added.
  for (const char* unknown : {"Pointer", "abc", "bottom_right_corners"}) {
    EXPECT_EQ(logOf(std::string("\x1b]22;") + unknown + "\x07"), std::string("unknown cursor shape: ") + unknown);
    EXPECT_EQ(terminal().mouse_shape, 1u);
  }
}

TEST_F(OscTest, PaletteSetAndReset) {
  // The flag is cleared so that the check below sees it raised by the OSC command.
  terminal().flags.setDirtyPalette(false);
  write("\x1b]4;1;red\x07");
  EXPECT_EQ(terminal().colors.palette[1], (color::Rgb{255, 0, 0}));
  EXPECT_TRUE(terminal().colors.changed_mask.test(1));
  EXPECT_TRUE(terminal().flags.dirtyPalette());
  // One command can carry several index and colour pairs.
  write("\x1b]4;2;#010203;3;blue\x07");
  terminal().flags.setDirtyPalette(false);
  // With an index, only that entry is reset. Entries 1 and 3 stay changed until the form without
  // an index resets all that is left.
  write("\x1b]104;2\x07");
  EXPECT_EQ(terminal().colors.palette[2], kBuiltinPalette[2]);
  EXPECT_TRUE(terminal().flags.dirtyPalette());
  write("\x1b]104\x07");
  EXPECT_EQ(terminal().colors.palette[1], kBuiltinPalette[1]);
  EXPECT_EQ(terminal().colors.palette[3], kBuiltinPalette[3]);
  EXPECT_TRUE(terminal().colors.changed_mask.none());
}

TEST_F(OscTest, DynamicColours) {
  terminal().flags.setDirtyPalette(false);
  write("\x1b]10;#102030\x07\x1b]11;#405060\x07\x1b]12;blue\x07\x1b]13;blue\x07");
  EXPECT_EQ(terminal().colors.foreground.current, (color::Rgb{0x10, 0x20, 0x30}));
  EXPECT_EQ(terminal().colors.background.current, (color::Rgb{0x40, 0x50, 0x60}));
  EXPECT_EQ(terminal().colors.cursor.current, (color::Rgb{0, 0, 255}));
  // Foreground, background and cursor colours are kept apart from the palette and do not mark it
  // dirty.
  EXPECT_FALSE(terminal().flags.dirtyPalette());
  // A reset falls back to default_value. The background now has one and returns to it, while the
  // foreground has none and ends up without a colour.
  terminal().colors.background.default_value = color::Rgb{1, 1, 1};
  write("\x1b]110\x07\x1b]111\x07");
  EXPECT_FALSE(terminal().colors.foreground.current.has_value());
  EXPECT_EQ(terminal().colors.background.current, (color::Rgb{1, 1, 1}));
}

TEST_F(OscTest, QueriesSendNothing) {
  EXPECT_EQ(replyTo("\x1b]4;1;?\x07\x1b]10;?\x07\x1b]21;foreground=?\x07"), "");
  // The question mark must not be taken for a colour either, so the entry keeps its built-in
  // value.
  EXPECT_EQ(terminal().colors.palette[1], kBuiltinPalette[1]);
}

TEST_F(OscTest, KittyColourProtocol) {
  // A single command mixes named colours with palette indices; the key 2 is palette entry 2 and
  // marks it as changed like OSC 4 does.
  write("\x1b]21;cursor=red;2=blue;selection_background=green\x07");
  EXPECT_EQ(terminal().colors.cursor.current, (color::Rgb{255, 0, 0}));
  EXPECT_EQ(terminal().colors.palette[2], (color::Rgb{0, 0, 255}));
  EXPECT_TRUE(terminal().colors.changed_mask.test(2));
  // An empty value resets its key: the cursor colour is removed and the palette entry gets its
  // built-in colour back.
  write("\x1b]21;cursor=;2=\x07");
  EXPECT_FALSE(terminal().colors.cursor.current.has_value());
  EXPECT_EQ(terminal().colors.palette[2], kBuiltinPalette[2]);
}

TEST_F(OscTest, HyperlinksMarkTheCellsBetween) {
  // An OSC 8 with an empty address closes the link, so "b" and "c" in columns 1 and 2 carry it and
  // "d" does not.
  write("a\x1b]8;;http://example.com\x1b\\bc\x1b]8;;\x1b\\d");
  EXPECT_FALSE(cell(0, 0).hyperlink());
  EXPECT_TRUE(cell(1, 0).hyperlink());
  EXPECT_TRUE(cell(2, 0).hyperlink());
  EXPECT_FALSE(cell(3, 0).hyperlink());
  EXPECT_EQ(cursor().hyperlink, nullptr);
}

TEST_F(OscTest, PromptMarksReachTheScreen) {
  // The marks A, B and C start the prompt, the input and the output. "$ " fills columns 0 and 1,
  // so the input begins in column 2.
  write("\x1b]133;A\x07$ \x1b]133;B\x07ls\r\n\x1b]133;C\x07");
  EXPECT_TRUE(screen().semantic_prompt.seen);
  EXPECT_EQ(cell(0, 0).semanticContent(), SemanticContent::Prompt);
  EXPECT_EQ(cell(2, 0).semanticContent(), SemanticContent::Input);
  // Nothing is printed after the last mark, so the output state can be seen only in the cursor,
  // which passes it on to the cells it writes.
  EXPECT_EQ(cursor().semantic_content, SemanticContent::Output);
}

}  // namespace
}  // namespace tvt::testing
