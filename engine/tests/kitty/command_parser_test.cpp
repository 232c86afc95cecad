/*
 * Feeds graphics command strings through the APC handler and compares the parsed command, the
 * decoded payload and the log text. The shared helper makes a handler per string, runs start, feed
 * and end in that order, and copies the payload out before freeing the command's data. Most tests
 * are tables of strings run through that helper. The last one drives the handler directly, because
 * it needs two starts and a split feed.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "kitty/apc_handler.h"
#include "support/log_capture.h"

namespace {

using tvt::kitty::Action;
using tvt::kitty::Command;
using tvt::kitty::DeleteSelector;
using tvt::kitty::ImageFormat;
using tvt::kitty::Medium;

// Runs one APC string (its bytes after ESC _) through the handler.
struct Parsed {
  // Empty both for a command that failed to parse and for a string that is not a graphics command;
  // the log tells the two apart.
  std::optional<Command> command;
  std::string log;
  // Holds the decoded bytes, not the base64 text.
  std::string payload;
};

// A max_bytes of nullopt is passed on to the handler as it is; PayloadLimit is the test that sets
// a number.
Parsed parse(std::string_view body, std::optional<uint64_t> max_bytes = std::nullopt) {
  // Created before the handler so that it is in place for whatever start, feed and end log.
  tvt::testing::LogCapture log;
  tvt::Allocator allocator;
  tvt::apc::Handler handler(allocator);
  handler.max_bytes = max_bytes;
  handler.start();
  handler.feed({reinterpret_cast<const uint8_t*>(body.data()), body.size()});
  Parsed out;
  out.command = handler.end();
  // Holds after a failed parse as well as after a good one.
  EXPECT_EQ(handler.state(), tvt::apc::Handler::State::Inactive);
  if (out.command) {
    // The copy has to come before freeCommandData. Afterwards the returned command is good for its
    // plain fields, but its payload must not be read.
    out.payload = std::string(out.command->payload());
    tvt::kitty::freeCommandData(allocator, *out.command);
  }
  out.log = log.joined();
  return out;
}

const char* kProtocolError = "kitty graphics protocol error: error.";

TEST(CommandParser, ParseFailuresAreLoggedAndDropped) {
  // InvalidFormat covers broken syntax and values outside a key's set, such as a delete range
  // running backwards (x=5, y=4). Overflow marks numbers beyond 32 bits: i is unsigned, so -1
  // fails, while z is signed and fails at 2147483648. A bad pair rejects the whole command, even
  // when the payload after it is good, as in "Gi=1,s=2x;AAAA".
  struct Case {
    const char* body;
    const char* error;
  } cases[] = {
      {"G", "InvalidFormat"},
      {"Ga=t,", "InvalidFormat"},
      {"Ga", "InvalidFormat"},
      {"Ga=t,q=3", "InvalidFormat"},
      {"Ga=x", "InvalidFormat"},
      {"Ga=300", "InvalidFormat"},
      {"Gf=25", "InvalidFormat"},
      {"Gt=x", "InvalidFormat"},
      {"Go=y", "InvalidFormat"},
      {"Ga=p,C=2", "InvalidFormat"},
      {"Ga=p,U=2", "InvalidFormat"},
      {"Ga=d,d=w", "InvalidFormat"},
      {"Ga=d,d=r,x=1", "InvalidFormat"},
      {"Ga=d,d=r,x=5,y=4", "InvalidFormat"},
      {"Ga=f,X=2", "InvalidFormat"},
      {"Ga=a,s=4", "InvalidFormat"},
      {"Ga=c,C=2", "InvalidFormat"},
      {"Gi=-1", "Overflow"},
      {"Gi=4294967296", "Overflow"},
      {"Gz=2147483648", "Overflow"},
      {"Gz=-2147483649", "Overflow"},
      {"Gi=", "InvalidCharacter"},
      {"Gi=1x", "InvalidCharacter"},
      {"Gi=_1", "InvalidCharacter"},
      {"Gi=1_", "InvalidCharacter"},
      {"Gi=1__2", "InvalidCharacter"},
      {"Gi=+-", "InvalidCharacter"},
      {"Gi=--1", "InvalidCharacter"},
      {"Gi=1,s=2x;AAAA", "InvalidCharacter"},
      {"Ga=t;T", "InvalidData"},
  };
  for (const auto& c : cases) {
    Parsed p = parse(c.body);
    EXPECT_FALSE(p.command) << c.body;
    // Searches instead of comparing the whole log, because a payload that fails to decode logs a
    // line of its own first.
    EXPECT_NE(p.log.find(std::string(kProtocolError) + c.error), std::string::npos)
        << c.body << " logged: " << p.log;
  }
}

TEST(CommandParser, BadBase64LogsItsOwnLine) {
  Parsed p = parse("Ga=t;@@@@");
  EXPECT_FALSE(p.command);
  // The capture joins log lines without a separator, so the decoder's line runs straight into the
  // parser's.
  EXPECT_EQ(p.log,
            "failed to decode base64 payload data: error.Base64Invalid"
            "kitty graphics protocol error: error.InvalidData");
}

TEST(CommandParser, Values) {
  // Underscores may separate digits, a single character that is not a digit counts as its byte
  // value (A is 65), and the later of two equal keys wins.
  struct Case {
    const char* body;
    uint32_t image_id;
    int32_t z;
  } cases[] = {
      {"Ga=p,i=7", 7, 0},
      {"Ga=p,i=-0", 0, 0},
      {"Ga=p,i=+12", 12, 0},
      {"Ga=p,i=1_000", 1000, 0},
      {"Ga=p,i=4294967295", 4294967295u, 0},
      {"Ga=p,i=A", 65, 0},
      {"Ga=p,z=-5", 0, -5},
      {"Ga=p,z=-2147483648", 0, INT32_MIN},
      {"Ga=p,i=1,i=2", 2, 0},
      // A long key or value drops itself and every later pair.
      {"Ga=p,i=3,ab=4,i=5,z=6", 3, 0},
      {"Ga=p,i=3,z=123456789012,i=5", 3, 0},
      {"Ga=p,i=3,abcdefghijklm=1,i=5", 3, 0},
      {"Ga=p,i=00000000009", 9, 0},
  };
  for (const auto& c : cases) {
    Parsed p = parse(c.body);
    // Has to stop the test on failure, since the lines below dereference the command.
    ASSERT_TRUE(p.command) << c.body << " logged: " << p.log;
    EXPECT_EQ(p.command->action, Action::Display) << c.body;
    EXPECT_EQ(p.command->display.image_id, c.image_id) << c.body;
    EXPECT_EQ(p.command->display.z, c.z) << c.body;
  }
}

TEST(CommandParser, TransmitWithoutPayloadOrActionKey) {
  // Without an action key the command is a transmission, and a ";" with nothing after it equals no
  // payload.
  for (const char* body : {"Ga=t", "Gi=1", "Ga=t;"}) {
    Parsed p = parse(body);
    ASSERT_TRUE(p.command) << body;
    EXPECT_EQ(p.command->action, Action::Transmit);
    EXPECT_EQ(p.payload, "");
    EXPECT_EQ(p.command->transmission.format, ImageFormat::Rgba);
    EXPECT_EQ(p.command->transmission.medium, Medium::Direct);
  }
}

TEST(CommandParser, Actions) {
  // Some actions carry a key whose value is restricted: X=1, s=3 and C=1 pass here, while X=2, s=4
  // and C=2 fail in the table of parse failures.
  struct Case {
    const char* body;
    Action action;
  } cases[] = {
      {"Ga=q", Action::Query},           {"Ga=t", Action::Transmit},
      {"Ga=T", Action::TransmitAndDisplay}, {"Ga=p", Action::Display},
      {"Ga=d", Action::Delete},          {"Ga=f,X=1", Action::AnimationFrame},
      {"Ga=a,s=3", Action::AnimationControl}, {"Ga=c,C=1", Action::AnimationCompose},
  };
  for (const auto& c : cases) {
    Parsed p = parse(c.body);
    ASSERT_TRUE(p.command) << c.body;
    EXPECT_EQ(p.command->action, c.action) << c.body;
  }
}

TEST(CommandParser, TransmissionRecord) {
  // Each key has a different number where it can, so a value stored in the wrong field is noticed.
  Parsed p = parse("Ga=T,f=24,t=d,s=2,v=3,S=4,O=5,i=6,I=7,p=8,o=z,m=9,q=1,c=10,r=11,C=1,U=1;QUJD");
  ASSERT_TRUE(p.command) << p.log;
  const auto& t = p.command->transmission;
  EXPECT_EQ(t.format, ImageFormat::Rgb);
  EXPECT_EQ(t.medium, Medium::Direct);
  EXPECT_EQ(t.width, 2u);
  EXPECT_EQ(t.height, 3u);
  EXPECT_EQ(t.size, 4u);
  EXPECT_EQ(t.offset, 5u);
  EXPECT_EQ(t.image_id, 6u);
  EXPECT_EQ(t.image_number, 7u);
  EXPECT_EQ(t.placement_id, 8u);
  EXPECT_EQ(t.compression, tvt::kitty::Compression::ZlibDeflate);
  // Set by m=9, so the flag is not tied to the value 1.
  EXPECT_TRUE(t.more_chunks);
  EXPECT_EQ(p.command->quiet, 1);
  EXPECT_EQ(p.command->display.columns, 10u);
  EXPECT_EQ(p.command->display.rows, 11u);
  // C=1 asks for the cursor to stay where it is.
  EXPECT_EQ(p.command->display.cursor_movement, tvt::kitty::CursorMovement::None);
  EXPECT_TRUE(p.command->display.virtual_placement);
  EXPECT_EQ(p.payload, "ABC");
}

TEST(CommandParser, FormatsAndMedia) {
  struct Case {
    const char* body;
    ImageFormat format;
    Medium medium;
    // m=1 takes effect with the direct medium; with t=t or t=s the flag stays false.
    bool more_chunks;
  } cases[] = {
      {"Gf=32", ImageFormat::Rgba, Medium::Direct, false},
      {"Gf=100,t=f", ImageFormat::Png, Medium::File, false},
      {"Gt=t,m=1", ImageFormat::Rgba, Medium::TemporaryFile, false},
      {"Gt=s,m=1", ImageFormat::Rgba, Medium::SharedMemory, false},
      {"Gm=1", ImageFormat::Rgba, Medium::Direct, true},
  };
  for (const auto& c : cases) {
    Parsed p = parse(c.body);
    ASSERT_TRUE(p.command) << c.body;
    EXPECT_EQ(p.command->transmission.format, c.format) << c.body;
    EXPECT_EQ(p.command->transmission.medium, c.medium) << c.body;
    EXPECT_EQ(p.command->transmission.more_chunks, c.more_chunks) << c.body;
  }
}

TEST(CommandParser, DeleteSelectors) {
  struct Case {
    const char* body;
    DeleteSelector selector;
    // Set by an upper-case selector letter; the lower-case letter picks the same placements but
    // leaves the image data. No d key acts like d=a.
    bool delete_data;
  } cases[] = {
      {"Ga=d", DeleteSelector::All, false},          {"Ga=d,d=A", DeleteSelector::All, true},
      {"Ga=d,d=i,i=3", DeleteSelector::Id, false},   {"Ga=d,d=N", DeleteSelector::Newest, true},
      {"Ga=d,d=c", DeleteSelector::IntersectCursor, false},
      {"Ga=d,d=F", DeleteSelector::AnimationFrames, true},
      {"Ga=d,d=p", DeleteSelector::IntersectCell, false},
      {"Ga=d,d=Q", DeleteSelector::IntersectCellZ, true},
      {"Ga=d,d=r,x=2,y=2", DeleteSelector::Range, false},
      {"Ga=d,d=X", DeleteSelector::Column, true},    {"Ga=d,d=y", DeleteSelector::Row, false},
      {"Ga=d,d=Z,z=-3", DeleteSelector::Z, true},
  };
  for (const auto& c : cases) {
    Parsed p = parse(c.body);
    ASSERT_TRUE(p.command) << c.body;
    EXPECT_EQ(p.command->del.selector, c.selector) << c.body;
    EXPECT_EQ(p.command->del.delete_data, c.delete_data) << c.body;
  }
  // The table compares no z values, so the negative one is checked here.
  Parsed z = parse("Ga=d,d=Z,z=-3");
  EXPECT_EQ(z.command->del.z, -3);
}

TEST(CommandParser, PayloadLimit) {
  // The limit counts the base64 text after the ";" and not the control data: "QUJD" is exactly 4
  // characters and fits, and a fifth one is too many.
  EXPECT_TRUE(parse("Ga=t;QUJD", 4).command);
  Parsed over = parse("Ga=t;QUJDR", 4);
  EXPECT_FALSE(over.command);
  EXPECT_EQ(over.log, "kitty graphics protocol error: error.OutOfMemory");
}

TEST(ApcHandler, NonGraphicsStringsAreIgnored) {
  Parsed p = parse("Xa=t");
  EXPECT_FALSE(p.command);
  // An empty log shows that the string was skipped, not parsed and refused.
  EXPECT_EQ(p.log, "");
}

TEST(ApcHandler, NewStringDiscardsUnfinishedCommand) {
  tvt::Allocator allocator;
  tvt::apc::Handler handler(allocator);
  handler.start();
  // Carries a payload so that leftover data, and not just leftover keys, would show in the second
  // command.
  std::string_view first = "Ga=p,i=1;QUJD";
  handler.feed({reinterpret_cast<const uint8_t*>(first.data()), first.size()});
  handler.start();
  std::string_view second = "Ga=p,i=2";
  // Fed in pieces, as the stream hands out runs of string bytes.
  handler.feed({reinterpret_cast<const uint8_t*>(second.data()), 3});
  // The split falls after "Ga=", between a key and its value, so the parser has to keep its place
  // from one feed to the next.
  handler.feed({reinterpret_cast<const uint8_t*>(second.data()) + 3, second.size() - 3});
  auto command = handler.end();
  ASSERT_TRUE(command);
  EXPECT_EQ(command->display.image_id, 2u);
  // Nothing of the first string's "QUJD" carried over.
  EXPECT_EQ(command->data_len, 0u);
}

}  // namespace
