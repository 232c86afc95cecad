/*
 * Drives the C interface of the OSC parser from C++ and checks the commands, data and memory it
 * gives back. Tests feed a string one byte at a time, end it with a terminator byte, then query
 * the returned command for its type and data. The fixture creates its parser on a counting
 * allocator and frees it after the test, so a leak shows up in TearDown. The last test makes its
 * own parsers to cover the default heap and a refused allocation.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "osc/osc_test_support.h"
#include "tvt/osc.h"

namespace {

using tvt::testing::BudgetAllocator;

void feed(TvtOscParser* parser, std::string_view bytes) {
  for (char c : bytes) tvt_osc_next(parser, static_cast<uint8_t>(c));
}

class OscCapi : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(tvt_osc_new(counting_.get(), &parser_), TVT_SUCCESS);
    // Taken before a byte is fed, so this is the level that the count must return to after a
    // reset.
    parser_bytes_ = counting_.outstanding();
  }
  void TearDown() override {
    tvt_osc_free(parser_);
    EXPECT_EQ(counting_.outstanding(), 0u);
  }

  // Has to outlive the parser, which gives its memory back here; TearDown frees the handle while
  // this member still exists.
  BudgetAllocator counting_;
  TvtOscParser* parser_ = nullptr;
  size_t parser_bytes_ = 0;  // the handle itself
};

TEST_F(OscCapi, TitleRoundTrip) {
  feed(parser_, "0;hello");
  TvtOscCommand* command = tvt_osc_end(parser_, 0x07);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(tvt_osc_command_type(command), TVT_OSC_COMMAND_CHANGE_WINDOW_TITLE);
  const char* title = nullptr;
  ASSERT_TRUE(tvt_osc_command_data(command, TVT_OSC_DATA_WINDOW_TITLE, &title));
  // Six bytes are compared, the five letters and the closing NUL, so this also proves that the
  // title can be read as a C string.
  EXPECT_EQ(std::memcmp(title, "hello", 6), 0);
  const char* untouched = "x";
  EXPECT_FALSE(tvt_osc_command_data(command, TVT_OSC_DATA_INVALID, &untouched));
  // A refused query must leave the out pointer alone, which the "x" marker shows. The plain 2
  // tries a key given as a number instead of an enumerator.
  EXPECT_FALSE(tvt_osc_command_data(command, 2, &untouched));
  EXPECT_STREQ(untouched, "x");
}

TEST_F(OscCapi, TypesFollowTheCommandTags) {
  struct Case {
    std::string_view bytes;
    TvtOscCommandType type;
  };
  for (const Case& c : {Case{"1;i", TVT_OSC_COMMAND_CHANGE_WINDOW_ICON},
                        Case{"133;A", TVT_OSC_COMMAND_SEMANTIC_PROMPT},
                        Case{"52;c;x", TVT_OSC_COMMAND_CLIPBOARD_CONTENTS},
                        Case{"7;/", TVT_OSC_COMMAND_REPORT_PWD},
                        Case{"22;text", TVT_OSC_COMMAND_MOUSE_SHAPE},
                        Case{"4;1;?", TVT_OSC_COMMAND_COLOR_OPERATION},
                        Case{"21;1=?", TVT_OSC_COMMAND_KITTY_COLOR_PROTOCOL},
                        Case{"9;hi", TVT_OSC_COMMAND_SHOW_DESKTOP_NOTIFICATION},
                        Case{"8;;x", TVT_OSC_COMMAND_HYPERLINK_START},
                        Case{"8;;", TVT_OSC_COMMAND_HYPERLINK_END},
                        Case{"9;1;5", TVT_OSC_COMMAND_CONEMU_SLEEP},
                        Case{"9;2;m", TVT_OSC_COMMAND_CONEMU_SHOW_MESSAGE_BOX},
                        Case{"9;3;", TVT_OSC_COMMAND_CONEMU_CHANGE_TAB_TITLE},
                        Case{"9;4;1", TVT_OSC_COMMAND_CONEMU_PROGRESS_REPORT},
                        Case{"9;5", TVT_OSC_COMMAND_CONEMU_WAIT_INPUT},
                        Case{"9;6;g", TVT_OSC_COMMAND_CONEMU_GUIMACRO},
                        Case{"9;7;r", TVT_OSC_COMMAND_CONEMU_RUN_PROCESS},
                        Case{"9;8;e", TVT_OSC_COMMAND_CONEMU_OUTPUT_ENVIRONMENT_VARIABLE},
                        Case{"9;10", TVT_OSC_COMMAND_CONEMU_XTERM_EMULATION},
                        Case{"9;11;c", TVT_OSC_COMMAND_CONEMU_COMMENT},
                        Case{"66;;t", TVT_OSC_COMMAND_KITTY_TEXT_SIZING},
                        Case{"5522;m", TVT_OSC_COMMAND_KITTY_CLIPBOARD_PROTOCOL},
                        Case{"3008;start=a", TVT_OSC_COMMAND_CONTEXT_SIGNAL}}) {
    // One parser serves the whole table, so it has to drop the previous command and state before
    // the next string.
    tvt_osc_reset(parser_);
    feed(parser_, c.bytes);
    // A rejected string ends in null, for which the type query answers INVALID, so the row fails
    // with its bytes printed instead of crashing.
    EXPECT_EQ(tvt_osc_command_type(tvt_osc_end(parser_, 0x1B)), c.type) << c.bytes;
  }
}

TEST_F(OscCapi, HyperlinkHasNoTitleDatum) {
  feed(parser_, "8;;x");
  TvtOscCommand* command = tvt_osc_end(parser_, 0x07);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(tvt_osc_command_type(command), TVT_OSC_COMMAND_HYPERLINK_START);
  const char* out = nullptr;
  EXPECT_FALSE(tvt_osc_command_data(command, TVT_OSC_DATA_WINDOW_TITLE, &out));
  EXPECT_EQ(out, nullptr);
}

TEST_F(OscCapi, EndBeforeAnyByteGivesNull) {
  EXPECT_EQ(tvt_osc_end(parser_, 0x07), nullptr);
  EXPECT_EQ(tvt_osc_command_type(nullptr), TVT_OSC_COMMAND_INVALID);
  const char* out = nullptr;
  EXPECT_FALSE(tvt_osc_command_data(nullptr, TVT_OSC_DATA_WINDOW_TITLE, &out));
  EXPECT_EQ(out, nullptr);
}

TEST_F(OscCapi, ResetAndFreeReleaseWhatCommandsHold) {
  std::string bytes = "21";
  // The digits cycle from 0 to 9, so a piece stays at 3 bytes: 2 + 526 * 3 = 1580 bytes. An empty
  // value is still a valid option, and the list needs allocated memory.
  for (int i = 0; i < 526; ++i) bytes += ";" + std::to_string(i % 10) + "=";
  feed(parser_, bytes);
  ASSERT_EQ(tvt_osc_command_type(tvt_osc_end(parser_, 0x07)), TVT_OSC_COMMAND_KITTY_COLOR_PROTOCOL);
  EXPECT_GT(counting_.outstanding(), parser_bytes_);
  tvt_osc_reset(parser_);
  // Equality with the baseline shows that reset released the option list but kept the handle.
  EXPECT_EQ(counting_.outstanding(), parser_bytes_);

  feed(parser_, bytes);
  ASSERT_NE(tvt_osc_end(parser_, 0x07), nullptr);
  // TearDown frees the parser while it holds the 526 options.
}

TEST(OscCapiNew, NullAllocatorUsesTheHeapAndFailingAllocatorGivesOutOfMemory) {
  TvtOscParser* parser = nullptr;
  ASSERT_EQ(tvt_osc_new(nullptr, &parser), TVT_SUCCESS);
  ASSERT_NE(parser, nullptr);
  // The long payload makes the parser store 5000 bytes with no allocator supplied by the caller.
  feed(parser, "52;c;" + std::string(5000, 'x'));
  EXPECT_EQ(tvt_osc_command_type(tvt_osc_end(parser, 0x07)), TVT_OSC_COMMAND_CLIPBOARD_CONTENTS);
  tvt_osc_free(parser);
  tvt_osc_free(nullptr);

  BudgetAllocator counting;
  counting.failAll();
  // The address serves as a recognisable non-null marker and is not dereferenced. A failed create
  // must leave it in place rather than write null.
  TvtOscParser* untouched = reinterpret_cast<TvtOscParser*>(&counting);
  EXPECT_EQ(tvt_osc_new(counting.get(), &untouched), TVT_OUT_OF_MEMORY);
  EXPECT_EQ(untouched, reinterpret_cast<TvtOscParser*>(&counting));
}

}  // namespace
