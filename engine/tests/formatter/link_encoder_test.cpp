// HTML links: which targets become links and how their href is written.
#include <gtest/gtest.h>

#include "formatter/encode.h"
#include "formatter/link_encoder.h"

namespace tvt::formatter {
namespace {

using tvt::testing::encode;

// Checks which targets may become HTML links and what the opening and closing tags look like. This
// helper views a string as the byte span the link functions take, without copying, so the text
// must outlive the call. Tags are collected through encode, which also expects each write to
// succeed.
std::span<const uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The scheme is compared without regard to case but must be complete, start at the first byte and
// be followed by a colon. That is why a leading space or tab, "httpx" and a bare "mailto" are all
// refused.
TEST(LinkTarget, OnlyFollowableSchemes) {
  const struct {
    std::string_view uri;
    bool allowed;
  } cases[] = {
      {"http://example.com", true},   {"https://example.com/a", true}, {"HTTPS://EXAMPLE.COM", true},
      {"ftp://host/file", true},      {"file:///tmp/x", true},         {"mailto:a@b.c", true},
      {"javascript:alert(1)", false}, {"JavaScript:alert(1)", false},  {"data:text/html,x", false},
      {"vbscript:x", false},          {" http://x", false},            {"\thttp://x", false},
      {"http", false},                {"https//x", false},             {"x?a=1&b=2", false},
      {"", false},                    {"httpx://x", false},            {"mailto", false},
  };
  for (const auto& c : cases) EXPECT_EQ(linkTargetAllowed(bytes(c.uri)), c.allowed) << c.uri;
}

// Characters special to HTML become entities, while spaces, control characters and non-ASCII bytes
// are percent-encoded byte by byte in uppercase hex: the two bytes of an accented e give "%C3%A9".
// The query's "=" and "?" stay as they are.
TEST(LinkOpen, EscapesAndPercentEncodes) {
  const struct {
    std::string_view uri;
    std::string_view written;
  } cases[] = {
      {"http://x?a=1&b=2", "<a href=\"http://x?a=1&amp;b=2\">"},
      {"http://x/\"><script>", "<a href=\"http://x/&quot;&gt;&lt;script&gt;\">"},
      {"http://x/it's", "<a href=\"http://x/it&#39;s\">"},
      {"http://x/a b\x01\x7f", "<a href=\"http://x/a%20b%01%7F\">"},
      {"http://x/\xc3\xa9", "<a href=\"http://x/%C3%A9\">"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encode([&](Sink& s) { return writeLinkOpen(Format::Html, s, bytes(c.uri)); }), c.written);
  }
}

// The other formats succeed with no output, so a caller can open and close links without checking
// the format first.
TEST(LinkOpen, OnlyHtmlWritesLinks) {
  for (const Format format : {Format::Plain, Format::Vt}) {
    EXPECT_EQ(encode([&](Sink& s) { return writeLinkOpen(format, s, bytes("http://x")); }), "");
    EXPECT_EQ(encode([&](Sink& s) { return writeLinkClose(format, s); }), "");
  }
  EXPECT_EQ(encode([](Sink& s) { return writeLinkClose(Format::Html, s); }), "</a>");
}

}  // namespace
}  // namespace tvt::formatter
