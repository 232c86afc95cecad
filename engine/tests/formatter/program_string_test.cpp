// Program bytes written into VT output lose every control character.
#include <gtest/gtest.h>

#include "formatter/encode.h"
#include "formatter/program_string.h"

namespace tvt::formatter {
namespace {

using tvt::testing::encode;
using namespace std::string_view_literals;

TEST(ProgramString, DropsControlsKeepsText) {
  const struct {
    std::string_view stored;
    std::string_view written;
  } cases[] = {
      {"/tmp", "/tmp"},
      {"/tmp\x1b]0;pwned\x07", "/tmp]0;pwned"},
      {"a\x1b\\b", "a\\b"},
      {"a\x7f" "b\x00" "c"sv, "abc"},
      {"a\x9b" "31mb", "a31mb"},                 // raw C1 CSI
      {"a\xc2\x9b" "31mb", "a31mb"},             // C1 CSI as UTF-8
      {"a\xc2\x85\xc2\x9f" "b", "ab"},           // NEL and APC as UTF-8
      {"/h\xc3\xa9llo/\xc4\x85", "/h\xc3\xa9llo/\xc4\x85"},  // é and ą: continuation bytes in 0x80-0x9F stay
      {"\xe2\x82\xac\xf0\x9f\x98\x80", "\xe2\x82\xac\xf0\x9f\x98\x80"},
      {"\xc2\xa0", "\xc2\xa0"},                  // no-break space is not a control
      {"\xc2", "\xc2"},                          // truncated lead byte kept, nothing invented
      {"\xe2\x82" "\x1b", "\xe2"},               // truncated sequence: its raw 0x82 and the ESC go
      {"\xed\xa0\x80", "\xed\xa0"},              // a surrogate is not well-formed; its 0x80 byte goes
  };
  for (const auto& c : cases) {
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(c.stored.data()), c.stored.size());
    EXPECT_EQ(encode([&](Sink& s) { return writeProgramString(s, bytes); }), c.written) << c.stored;
  }
}

}  // namespace
}  // namespace tvt::formatter
