// Code points and cells in plain text, VT and HTML.
#include <gtest/gtest.h>

#include "formatter/encode.h"
#include "formatter/text_encoder.h"

namespace tvt::formatter {
namespace {

using tvt::testing::encode;

std::string codepoints(Format format, std::u32string_view cps) {
  return encode([&](Sink& s) -> Expected<void, FormatError> {
    for (const char32_t cp : cps) {
      if (auto w = writeCodepoint(format, s, cp); !w) return w;
    }
    return {};
  });
}

struct CodepointCase {
  std::u32string_view cps;
  std::string_view html;
  std::string_view utf8;
};

TEST(WriteCodepoint, HtmlEscapesAndUtf8) {
  const CodepointCase cases[] = {
      {U"a<b&\"c'd>", "a&lt;b&amp;&quot;c&#39;d&gt;", "a<b&\"c'd>"},
      {U"\u00e9", "&#233;", "\xc3\xa9"},
      {U"\U0001F600", "&#128512;", "\xf0\x9f\x98\x80"},
      {U"\u4e2d", "&#20013;", "\xe4\xb8\xad"},
      {U"\x7f~", "\x7f~", "\x7f~"},
      {U"\x01", "\x01", "\x01"},
  };
  for (const CodepointCase& c : cases) {
    EXPECT_EQ(codepoints(Format::Html, c.cps), c.html);
    EXPECT_EQ(codepoints(Format::Plain, c.cps), c.utf8);
    EXPECT_EQ(codepoints(Format::Vt, c.cps), c.utf8);
  }
}

TEST(WriteCodepoint, SurrogatesAndValuesPastUnicodeBecomeReplacement) {
  for (const uint32_t cp : {0xD800u, 0xDFFFu, 0x110000u, 0x1FFFFFu}) {
    EXPECT_EQ(encode([&](Sink& s) { return writeCodepoint(Format::Plain, s, cp); }), "\xef\xbf\xbd") << cp;
  }
}

}  // namespace
}  // namespace tvt::formatter
