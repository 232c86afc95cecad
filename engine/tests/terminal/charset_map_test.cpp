/*
 * Checks translate and the kDecSpecial table, with sample rows for each character set used here
 * and a sweep over the first 256 code points.
 */
#include "terminal/charset_map.h"

#include <gtest/gtest.h>

namespace tvt::charset {
namespace {

struct Row {
  Charset set;
  uint32_t in;
  uint32_t out;
};

TEST(CharsetMap, Translations) {
  // DecSpecial and British turn a code point far outside their range, such as 0x4E00, into a
  // space, while Utf8 and Ascii pass it through.
  const Row rows[] = {
      {Charset::DecSpecial, 'l', 0x250C}, {Charset::DecSpecial, 'q', 0x2500}, {Charset::DecSpecial, 'k', 0x2510},
      {Charset::DecSpecial, 0x60, 0x25C6}, {Charset::DecSpecial, 0x6F, 0x23BA}, {Charset::DecSpecial, 0x7E, 0x00B7},
      {Charset::DecSpecial, '_', '_'},     {Charset::DecSpecial, 'A', 'A'},     {Charset::DecSpecial, 0x7F, 0x7F},
      {Charset::DecSpecial, 0x4E00, 0x20}, {Charset::British, '#', 0x00A3},     {Charset::British, 'l', 'l'},
      {Charset::British, 0x1F600, 0x20},   {Charset::Utf8, 'l', 'l'},           {Charset::Utf8, 0x4E00, 0x4E00},
      {Charset::Ascii, '#', '#'},          {Charset::Ascii, 0x4E00, 0x4E00},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(translate(row.set, row.in), row.out) << static_cast<int>(row.set) << " " << std::hex << row.in;
  }
}

TEST(CharsetMap, DecSpecialChangesOnlyItsGraphicsRange) {
  for (uint32_t cp = 0; cp < 256; ++cp) {
    // The neighbours 0x5F and 0x7F must map to themselves, leaving 31 changed entries.
    const bool graphic = cp >= 0x60 && cp <= 0x7E;
    EXPECT_EQ(kDecSpecial[cp] != cp, graphic) << std::hex << cp;
  }
}

}  // namespace
}  // namespace tvt::charset
