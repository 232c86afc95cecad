// Replies to the program: each one exact and handed to the host in a single
// write_pty call, with and without the host's answers.
#include "support/test_allocator.h"
#include "terminal/stream_fixture.h"

namespace tvt::testing {
namespace {

using ReportsTest = StreamTest;

// Pairs a request with the exact bytes expected back, and the tests send such requests through
// replyTo. Without host callbacks the engine uses built-in answers or stays silent; once
// answerEverything has run, it builds them from the fields of host_. Those are read at the time of
// each request, so a test can change a field between two requests without installing anything
// again. Other tests cover replies that are too long or lack memory, which are dropped whole, and
// reports that follow the current state of the terminal.
struct Exchange {
  const char* request;
  const char* reply;
};

TEST_F(ReportsTest, BuiltInAnswersWithoutHostCallbacks) {
  // Size, colour scheme and enquiry have no built-in answer and stay silent. A mode report ends in
  // 1 for set, 2 for reset and 0 for an unknown mode; 40000 lies above 32767 and must still come
  // back as the same number.
  const Exchange cases[] = {
      {"\x1b[c", "\x1b[?62;22c"},
      {"\x1b[5c", "\x1b[?62;22c"},
      {"\x1b[>c", "\x1b[>1;0;0c"},
      {"\x1b[=c", "\x1bP!|00000000\x1b\\"},
      {"\x05", ""},
      {"\x1b[>q", "\x1bP>|libtvt\x1b\\"},
      {"\x1b[?996n", ""},
      {"\x1b[14t", ""},
      {"\x1b[16t", ""},
      {"\x1b[18t", ""},
      {"\x1b[5n", "\x1b[0n"},
      {"\x1b[6n", "\x1b[1;1R"},
      {"\x1b[?25$p", "\x1b[?25;1$y"},
      {"\x1b[?9999$p", "\x1b[?9999;0$y"},
      {"\x1b[?40000$p", "\x1b[?40000;0$y"},
      {"\x1b[?u", "\x1b[?0u"},
  };
  for (const Exchange& c : cases) {
    EXPECT_EQ(replyTo(c.request), c.reply) << c.request;
    // Silent requests leave no entry, so the bound is one at most; a reply split over two calls
    // would fail here.
    EXPECT_LE(host_.replies.size(), 1u) << c.request;
  }
}

TEST_F(ReportsTest, TitleReportNeverEchoesTheTitle) {
  // A title set by program output must not come back as shell input.
  write("\x1b]2;abc\x07");
  // Makes sure that a title is stored, so the empty report below is not just the lack of one.
  ASSERT_EQ(terminal().title.text(), "abc");
  EXPECT_EQ(replyTo("\x1b[21t"), "\x1b]l\x1b\\");
  write("\x1b]2;\r\nrm -rf ~\r\n\x07");
  EXPECT_EQ(replyTo("\x1b[21t"), "\x1b]l\x1b\\");
}

TEST_F(ReportsTest, HostAnswers) {
  TvtDeviceAttributes da{};
  da.primary.conformance_level = 64;
  // The count is above the 64 entries filled below, and the expected reply lists 64: a larger
  // count is cut to that.
  da.primary.num_features = 70;
  for (uint16_t i = 0; i < 64; ++i) da.primary.features[i] = static_cast<uint16_t>(100 + i);
  da.secondary = {41, 380, 7};
  da.tertiary.unit_id = 255;
  host_.attributes = da;
  // 24 rows of 80 columns, with cells 8 wide and 16 high. The text area in pixels is therefore 24
  // * 16 = 384 by 80 * 8 = 640, and reports give the height first.
  host_.size = TvtSizeReportSize{24, 80, 8, 16};
  host_.scheme = 1;
  host_.version = "tolmo 0.7.5";
  host_.answerback = "answer";
  answerEverything();

  // 64 features make a reply longer than the stack buffer.
  std::string primary = "\x1b[?64";
  // Five bytes of prefix, 64 times four bytes such as ";100", and the final letter make 262 bytes.
  for (int i = 0; i < 64; ++i) primary += ";" + std::to_string(100 + i);
  primary += "c";
  const Exchange cases[] = {
      {"\x1b[>c", "\x1b[>41;380;7c"},
      {"\x1b[=c", "\x1bP!|000000FF\x1b\\"},
      {"\x05", "answer"},
      {"\x1b[>q", "\x1bP>|tolmo 0.7.5\x1b\\"},
      {"\x1b[?996n", "\x1b[?997;1n"},
      {"\x1b[14t", "\x1b[4;384;640t"},
      {"\x1b[16t", "\x1b[6;16;8t"},
      {"\x1b[18t", "\x1b[8;24;80t"},
  };
  EXPECT_EQ(replyTo("\x1b[c"), primary);
  EXPECT_EQ(host_.replies.size(), 1u);
  for (const Exchange& c : cases) {
    EXPECT_EQ(replyTo(c.request), c.reply) << c.request;
    EXPECT_EQ(host_.replies.size(), 1u) << c.request;
  }
  // Scheme 0 is reported as 2, while 1 was reported as 1 above.
  host_.scheme = 0;
  EXPECT_EQ(replyTo("\x1b[?996n"), "\x1b[?997;2n");
}

// Refuses every allocation while refusing is on.
class RefusingAllocator : public CountingAllocator {
 public:
  // Off at first, so that the terminal itself can be created before a test starts refusing.
  bool refusing = false;

 protected:
  bool shouldFail(size_t) const override { return refusing; }
};

TEST_F(ReportsTest, ALongReplyWithoutMemoryIsDroppedSilently) {
  RefusingAllocator allocator;
  open(80, 24, allocator.get());
  // Zeroed, so each feature is written as ";0" and the secondary attributes are 0;0;0, not the
  // built-in ones.
  TvtDeviceAttributes da{};
  da.primary.conformance_level = 62;
  da.primary.num_features = 64;
  host_.attributes = da;
  answerEverything();
  LogCapture capture;
  allocator.refusing = true;
  // No shortened reply is sent: a program could not tell it from a complete one.
  EXPECT_EQ(replyTo("\x1b[c"), "");
  // Short replies need no memory.
  EXPECT_EQ(replyTo("\x1b[>c"), "\x1b[>0;0;0c");
  allocator.refusing = false;
  // The same request works again once memory is there: 5 bytes of prefix, 64 times ";0" and the
  // final letter, 134 in all.
  EXPECT_EQ(replyTo("\x1b[c").size(), 5 + 64 * 2 + 1);
  EXPECT_EQ(capture.joined(), "");
  // Freed here because the allocator is a local that is gone before TearDown, and because the
  // count below must come after the release. The null pointer keeps TearDown from freeing it
  // again.
  tvt_terminal_free(term_);
  term_ = nullptr;
  EXPECT_EQ(allocator.liveBlocks(), 0u);
}

TEST_F(ReportsTest, LengthLimitsDropTheWholeReply) {
  answerEverything();
  struct Case {
    std::string StreamHost::*field;
    const char* request;
    size_t longest;
    std::string prefix;
  };
  // Each case names the host_ field to fill through a member pointer, so one loop serves both
  // replies.
  for (const Case& c : {Case{&StreamHost::version, "\x1b[>q", 281, "\x1bP>|"},
                        Case{&StreamHost::answerback, "\x05", 255, ""}}) {
    host_.*c.field = std::string(c.longest, 'n');
    // The version reply has 4 bytes before the text and 2 after it, so 281 gives 287. The
    // answerback is sent bare, 255 bytes for 255.
    EXPECT_EQ(replyTo(c.request).size(), c.prefix.size() + c.longest + (c.prefix.empty() ? 0 : 2)) << c.request;
    // One byte over the limit silences the reply entirely; the text is not cut to fit.
    host_.*c.field = std::string(c.longest + 1, 'n');
    EXPECT_EQ(replyTo(c.request), "") << c.request;
  }
}

TEST_F(ReportsTest, CursorPositionIsRelativeToTheOriginRegion) {
  write("\x1b[3;12H");
  EXPECT_EQ(replyTo("\x1b[6n"), "\x1b[3;12R");
  // Turning on origin mode moves the cursor to the top left of the region, row 5 of the screen,
  // which is reported as 1;1.
  write("\x1b[5;20r\x1b[?6h");
  EXPECT_EQ(replyTo("\x1b[6n"), "\x1b[1;1R");
  // With mode 69 on, CSI s sets the left and right margins. The move to 3;4 then counts from row 5
  // and column 10, so the cursor is at row 7 and column 13 of the screen and is still reported as
  // 3;4.
  write("\x1b[?69h\x1b[10;40s\x1b[3;4H");
  EXPECT_EQ(replyTo("\x1b[6n"), "\x1b[3;4R");
}

TEST_F(ReportsTest, ModeReportsFollowTheModes) {
  // Both modes are moved away from their defaults; mode 7 is left alone and reports its default,
  // set.
  write("\x1b[?25l\x1b[?2004h");
  EXPECT_EQ(replyTo("\x1b[?25$p"), "\x1b[?25;2$y");
  EXPECT_EQ(replyTo("\x1b[?2004$p"), "\x1b[?2004;1$y");
  EXPECT_EQ(replyTo("\x1b[?7$p"), "\x1b[?7;1$y");
}

TEST_F(ReportsTest, KittyFlagsFollowTheStack) {
  // Push and query come in one write, so the reply shows that the query already sees the push
  // before it.
  EXPECT_EQ(replyTo("\x1b[>5u\x1b[?u"), "\x1b[?5u");
}

}  // namespace
}  // namespace tvt::testing
