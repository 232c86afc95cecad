/*
 * Checks how color strings become ordered lists of set, query and reset requests, for the numbered
 * OSC color commands and for the kitty color protocol. Small builder functions make the expected
 * values, the fixture parses a string and hands back the typed command, and the list is copied
 * into a vector for comparison. The parser allocates from a counting allocator and log output is
 * captured, so tests can also check what was released, what was logged and what is left when
 * memory runs out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "osc/osc_test_support.h"
#include "osc/parser.h"
#include "support/log_capture.h"

namespace {

using namespace tvt::osc;
using tvt::color::Rgb;
using tvt::testing::LogCapture;
using tvt::testing::parseOsc;

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};

ColorTarget palette(uint8_t n) { return {ColorTarget::Kind::palette, n}; }
ColorTarget special(uint8_t n) { return {ColorTarget::Kind::special, n}; }
// Takes the OSC number itself, 10 to 19, not an offset from 10.
ColorTarget dynamic(uint8_t n) { return {ColorTarget::Kind::dynamic, n}; }
ColorRequest set(ColorTarget t, Rgb c) { return {ColorRequest::Kind::set, t, c}; }
ColorRequest query(ColorTarget t) { return {ColorRequest::Kind::query, t, {}}; }
ColorRequest reset(ColorTarget t) { return {ColorRequest::Kind::reset, t, {}}; }
ColorRequest resetPalette() { return {ColorRequest::Kind::reset_palette, {}, {}}; }

// Copies the list by index into a vector, which has the equality operator the tests need for
// comparing whole lists in order.
std::vector<ColorRequest> requestsOf(const ColorOperation& op) {
  std::vector<ColorRequest> out;
  for (size_t i = 0; i < op.requests.size(); ++i) out.push_back(op.requests[i]);
  return out;
}

class OscColorCommands : public ::testing::Test {
 protected:
  // Gives null both for a rejected string and for a command of another type. The result leads into
  // the parser's command, whose list is released on reset, so read it before parsing again.
  const ColorOperation* operation(std::string_view bytes, std::optional<uint8_t> term = 0x07) {
    Command* command = parseOsc(parser_, bytes, term);
    return command ? command->get<ColorOperation>() : nullptr;
  }
  const KittyColorProtocol* kitty(std::string_view bytes, std::optional<uint8_t> term = 0x07) {
    Command* command = parseOsc(parser_, bytes, term);
    return command ? command->get<KittyColorProtocol>() : nullptr;
  }

  // Declared before the parser because the parser's initializer uses it, and because members are
  // destroyed in reverse order: the parser can still return memory to it.
  tvt::testing::BudgetAllocator counting_;
  Parser parser_{counting_.get()};
  LogCapture log_;
};

// OSC 4 reads pairs of index and color. Indexes 0 to 255 are palette entries and 256 to 260 map to
// special colors 0 to 4, so 260 gives special(4) and 261 gives nothing. A bad index or color ends
// the list but keeps earlier requests: "4;1;red;x;blue" leaves one set. Empty fields are skipped,
// so "4;1;;red" still sets entry 1. Numbers may carry a sign and inner underscores, as in "+1_0"
// for 10.
TEST_F(OscColorCommands, RequestLists) {
  struct Case {
    std::string_view bytes;
    ColorOperationSource op;
    std::vector<ColorRequest> requests;
  };
  // For OSC 10 to 19 successive values go to successive targets, and an empty field does not
  // advance: "17;?;;?" queries 17 and 18. Nothing follows 19, so a second value there is dropped.
  // OSC 104 differs from OSC 4 in passing over bad indexes and going on, so "104;1;x;300;3" resets
  // 1 and 3. If no usable index remains, as in "104;999", the whole palette is reset. OSC 112
  // resets its target when its fields are empty, but "112;x" requests nothing.
  const std::vector<Case> cases = {
      {"4;1;red;2;?", ColorOperationSource::osc_4, {set(palette(1), kRed), query(palette(2))}},
      {"4;1;red;x;blue", ColorOperationSource::osc_4, {set(palette(1), kRed)}},
      {"4;1;nocolour;2;red", ColorOperationSource::osc_4, {}},
      {"4;1;;red", ColorOperationSource::osc_4, {set(palette(1), kRed)}},
      {"4;1", ColorOperationSource::osc_4, {}},
      {"4;255;?;256;?;260;?",
       ColorOperationSource::osc_4,
       {query(palette(255)), query(special(0)), query(special(4))}},
      {"4;261;?", ColorOperationSource::osc_4, {}},
      {"4;+1_0;?", ColorOperationSource::osc_4, {query(palette(10))}},
      {"4;-0;?", ColorOperationSource::osc_4, {query(palette(0))}},
      {"4;-1;?", ColorOperationSource::osc_4, {}},
      {"4", ColorOperationSource::osc_4, {}},
      {"5;0;?", ColorOperationSource::osc_5, {query(special(0))}},
      {"5;4;blue;1;#00ff00",
       ColorOperationSource::osc_5,
       {set(special(4), kBlue), set(special(1), kGreen)}},
      {"5;7;?", ColorOperationSource::osc_5, {}},
      {"10;red;green;blue",
       ColorOperationSource::osc_10,
       {set(dynamic(10), kRed), set(dynamic(11), kGreen), set(dynamic(12), kBlue)}},
      {"10;?;?", ColorOperationSource::osc_10, {query(dynamic(10)), query(dynamic(11))}},
      {"12;red", ColorOperationSource::osc_12, {set(dynamic(12), kRed)}},
      {"19;red;green", ColorOperationSource::osc_19, {set(dynamic(19), kRed)}},
      {"11;bogus;red", ColorOperationSource::osc_11, {}},
      {"17;?;;?", ColorOperationSource::osc_17, {query(dynamic(17)), query(dynamic(18))}},
      {"104", ColorOperationSource::osc_104, {resetPalette()}},
      {"104;;", ColorOperationSource::osc_104, {resetPalette()}},
      {"104;1;x;300;3", ColorOperationSource::osc_104, {reset(palette(1)), reset(palette(3))}},
      {"104;999", ColorOperationSource::osc_104, {resetPalette()}},
      {"104;257", ColorOperationSource::osc_104, {reset(special(1))}},
      {"112", ColorOperationSource::osc_112, {reset(dynamic(12))}},
      {"112;", ColorOperationSource::osc_112, {reset(dynamic(12))}},
      {"112;;", ColorOperationSource::osc_112, {reset(dynamic(12))}},
      {"112;x", ColorOperationSource::osc_112, {}},
      {"110", ColorOperationSource::osc_110, {reset(dynamic(10))}},
      {"119", ColorOperationSource::osc_119, {reset(dynamic(19))}},
  };
  for (const Case& c : cases) {
    const ColorOperation* op = operation(c.bytes);
    // A command is expected even where the list is empty: bad operands shorten the list, they do
    // not reject the string.
    ASSERT_NE(op, nullptr) << c.bytes;
    EXPECT_EQ(op->op, c.op) << c.bytes;
    EXPECT_EQ(requestsOf(*op), c.requests) << c.bytes;
    EXPECT_EQ(op->terminator, Terminator::bel);
  }
  // Malformed operands are dropped silently here, unlike bad kitty pieces and failed allocations,
  // which are logged.
  EXPECT_TRUE(log_.pieces().empty());
}

TEST_F(OscColorCommands, EveryDynamicNumberHasItsSource) {
  for (int n = 10; n <= 19; ++n) {
    const ColorOperation* op = operation(std::to_string(n) + ";?");
    ASSERT_NE(op, nullptr);
    // Ties the enumerators to fixed numbers: 10 to 19 give 2 to 11, and the matching resets 110 to
    // 119 give 14 to 23. Reordering the enum breaks this test even if parsing still works.
    EXPECT_EQ(static_cast<int>(op->op), n - 8);
    EXPECT_EQ(requestsOf(*op), std::vector{query(dynamic(static_cast<uint8_t>(n)))});
    op = operation(std::to_string(n + 100));
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(static_cast<int>(op->op), n + 4);
    EXPECT_EQ(requestsOf(*op), std::vector{reset(dynamic(static_cast<uint8_t>(n)))});
  }
}

TEST_F(OscColorCommands, LongListKeepsOrderAndIsFreedOnReset) {
  std::string bytes = "4";
  std::vector<ColorRequest> expected;
  for (int i = 0; i < 40; ++i) {
    // Odd entries are queries and even ones set blue, so a swapped or lost request shows up in
    // both kind and index.
    bytes += ";" + std::to_string(i) + (i % 2 ? ";?" : ";#0000ff");
    expected.push_back(i % 2 ? query(palette(static_cast<uint8_t>(i)))
                             : set(palette(static_cast<uint8_t>(i)), kBlue));
  }
  const ColorOperation* op = operation(bytes, 0x1B);
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(requestsOf(*op), expected);
  EXPECT_EQ(op->terminator, Terminator::st);
  // Shows that the list outgrew its inline storage; without that, the release check below would
  // prove little.
  EXPECT_GT(op->requests.dynamicSegments(), 0u);
  parser_.reset();
  // This parser is a plain member and not an allocated handle, so the count falls to zero rather
  // than to a baseline.
  EXPECT_EQ(counting_.outstanding(), 0u);
}

// Two requests fit inside the list itself and the third needs an allocation. When that fails the
// whole list is emptied, including the two that had fitted, so a consumer does not act on half a
// command.
TEST_F(OscColorCommands, OutOfMemoryEmptiesTheListAndLogs) {
  counting_.failAll();
  const ColorOperation* op = operation("4;1;?;2;?;3;?");
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(op->requests.size(), 0u);
  ASSERT_EQ(log_.pieces().size(), 1u);
  EXPECT_EQ(log_.pieces()[0].scope, "osc_color");
  EXPECT_EQ(log_.pieces()[0].level, 2u);
  // The logged data starts after "OSC 4" and its semicolon, so it holds just the operands.
  EXPECT_EQ(log_.pieces()[0].message,
            "failed to parse OSC 4 color request err=error.OutOfMemory data=1;?;2;?;3;?");
  EXPECT_EQ(counting_.outstanding(), 0u);

  log_.clear();
  // Allocation is still set to fail, yet two requests succeed because they need no memory beyond
  // the inline slots.
  op = operation("4;1;?;2;?");
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(op->requests.size(), 2u);
  EXPECT_TRUE(log_.pieces().empty());
}

// A parser built without an allocator behaves like one whose allocator fails: the third request
// cannot be stored, the command remains and its list is empty.
TEST_F(OscColorCommands, WithoutAllocatorOnlyTheInlineRequestsFit) {
  Parser parser;
  Command* command = parseOsc(parser, "10;?;?;?");
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->get<ColorOperation>()->requests.size(), 0u);
  EXPECT_EQ(log_.joined(), "failed to parse OSC 10 color request err=error.OutOfMemory data=?;?;?");
}

KittyColorKey paletteKey(uint8_t n) { return {KittyColorKey::Kind::palette, n}; }
// Special colors and palette entries share one number field in the key, so the enumerator is
// narrowed to a byte and the kind tells the two apart.
KittyColorKey specialKey(KittySpecialColor c) {
  return {KittyColorKey::Kind::special, static_cast<uint8_t>(c)};
}
KittyColorOption kset(KittyColorKey k, Rgb c) { return {k, KittyColorOption::Kind::set, c}; }
KittyColorOption kquery(KittyColorKey k) { return {k, KittyColorOption::Kind::query, {}}; }
KittyColorOption kreset(KittyColorKey k) { return {k, KittyColorOption::Kind::reset, {}}; }

std::vector<KittyColorOption> optionsOf(const KittyColorProtocol& k) {
  std::vector<KittyColorOption> out;
  for (size_t i = 0; i < k.list.size(); ++i) out.push_back(k.list[i]);
  return out;
}

// A value of "?" queries, an empty value resets, and a key with no equals sign, like "background",
// resets as well. Spaces around a value are trimmed, and "2_5_5" reads as 255.
TEST_F(OscColorCommands, KittyOptions) {
  const KittyColorProtocol* k = kitty("21;foreground=?;5=#ff0000;cursor=;1=  red  ");
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(
      optionsOf(*k),
      (std::vector{kquery(specialKey(KittySpecialColor::foreground)), kset(paletteKey(5), kRed),
                   kreset(specialKey(KittySpecialColor::cursor)), kset(paletteKey(1), kRed)}));
  EXPECT_TRUE(log_.pieces().empty());

  k = kitty("21;background;second_transparent_background=blue;2_5_5=?");
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(optionsOf(*k),
            (std::vector{kreset(specialKey(KittySpecialColor::background)),
                         kset(specialKey(KittySpecialColor::second_transparent_background), kBlue),
                         kquery(paletteKey(255))}));
}

// A good "0=?" follows each bad piece to prove that parsing goes on after the drop. Names are
// case-sensitive, and "+1" is refused as a key although OSC 4 accepts a signed index. The "#12"
// message shows that the value is trimmed before it is checked.
TEST_F(OscColorCommands, KittyBadPiecesAreLoggedAndDropped) {
  struct Case {
    std::string_view bytes;
    std::string_view message;
  };
  for (const Case& c :
       {Case{"21;;0=?", "zero length key in kitty color protocol"},
        Case{"21;=red;0=?", "zero length key in kitty color protocol"},
        Case{"21;Foreground=?;0=?", "unknown key in kitty color protocol: Foreground"},
        Case{"21;256=?;0=?", "unknown key in kitty color protocol: 256"},
        Case{"21;_1=?;0=?", "unknown key in kitty color protocol: _1"},
        Case{"21;+1=?;0=?", "unknown key in kitty color protocol: +1"},
        Case{"21;1=nocolour;0=?", "invalid color format in kitty color protocol: nocolour"},
        Case{"21;1= #12 ;0=?", "invalid color format in kitty color protocol: #12"}}) {
    log_.clear();
    const KittyColorProtocol* k = kitty(c.bytes);
    ASSERT_NE(k, nullptr) << c.bytes;
    EXPECT_EQ(optionsOf(*k), std::vector{kquery(paletteKey(0))}) << c.bytes;
    ASSERT_EQ(log_.pieces().size(), 1u) << c.bytes;
    EXPECT_EQ(log_.pieces()[0].message, c.message);
    EXPECT_EQ(log_.pieces()[0].scope, "osc_kitty_color");
    EXPECT_EQ(log_.pieces()[0].level, 1u);
  }
}

TEST_F(OscColorCommands, KittyNeedsPayloadAndRecordsTerminator) {
  // With no semicolon there is no payload at all, which invalidates the string instead of giving
  // an empty option list.
  EXPECT_EQ(kitty("21"), nullptr);
  EXPECT_EQ(parser_.state(), State::invalid);
  const KittyColorProtocol* k = kitty("21;0=?", 0x07);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->terminator, Terminator::bel);
  k = kitty("21;0=?", 0x1B);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->terminator, Terminator::st);
}

TEST_F(OscColorCommands, Kitty526OptionsAreTheLimit) {
  // The shortest valid pieces, so that 526 of them fit the fixed capture.
  std::string bytes = "21";
  // The pieces repeat key 0, so the count below also shows that duplicates are kept. The total is
  // 2 + 526 * 3 = 1580 bytes.
  for (int i = 0; i < 526; ++i) bytes += ";0=";
  ASSERT_LE(bytes.size(), 2048u);
  const KittyColorProtocol* k = kitty(bytes);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->list.size(), 526u);
  EXPECT_TRUE(log_.pieces().empty());

  // The extra semicolon opens piece 527. The whole command is rejected, not cut to 526 options,
  // and the limit is the sole message: the empty key is not reported.
  EXPECT_EQ(kitty(bytes + ";"), nullptr);
  EXPECT_EQ(parser_.state(), State::invalid);
  EXPECT_EQ(log_.joined(), "exceeded limit for number of keys in kitty color protocol, ignoring");
  // Rejection must also release the options gathered before the limit was reached.
  EXPECT_EQ(counting_.outstanding(), 0u);
}

TEST_F(OscColorCommands, KittyOutOfMemoryDropsOptionsWithAWarning) {
  counting_.failAll();
  const KittyColorProtocol* k = kitty("21;0=?;1=?");
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->list.size(), 0u);
  // One warning per option: unlike the numbered color lists, even the first option needs allocated
  // memory, and a failed append does not stop the parse.
  ASSERT_EQ(log_.pieces().size(), 2u);
  EXPECT_EQ(log_.pieces()[0].message,
            "unable to append kitty color protocol option: error.OutOfMemory");
  EXPECT_EQ(log_.pieces()[0].scope, "osc_kitty_color");
}

}  // namespace
