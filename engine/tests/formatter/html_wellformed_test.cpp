// HTML output checked by libxml2's own parsers: lenient HTML and strict
// XML (inside one root element), both without a single complaint.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "formatter/formatter_fixture.h"

namespace tvt::testing {
namespace {

// What xmllint says about text; empty when it has nothing to complain about.
std::string xmllint(const std::string& text, const char* mode) {
  char path[] = "/tmp/tolmo-formatter-XXXXXX.html";
  // The 5 is the length of ".html", which has to stay behind the characters that get replaced.
  const int fd = mkstemps(path, 5);
  EXPECT_GE(fd, 0) << "create a temporary file for xmllint";
  if (fd < 0) return "no temporary file";
  close(fd);
  // The stream is a temporary, so the text is flushed and the file closed at the end of this
  // statement, before xmllint opens it.
  std::ofstream(path) << text;
  // Complaints go to the error stream, so it is merged into the pipe, and --noout keeps the parsed
  // document itself out of it.
  const std::string command = std::string("xmllint ") + mode + " --noout " + path + " 2>&1";
  std::string said;
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr) << "run " << command;
  if (!pipe) return "xmllint did not start";
  char chunk[512];
  while (size_t n = fread(chunk, 1, sizeof chunk, pipe)) said.append(chunk, n);
  // Waits for xmllint to end, so the file is removed only after it has been read.
  const int status = pclose(pipe);
  std::remove(path);
  if (status != 0) said += "xmllint exit status " + std::to_string(status);
  return said;
}

class HtmlWellFormedTest : public FormatterTest {
 protected:
  void expectWellFormed() {
    TvtFormatterTerminalOptions options = optionsFor(TVT_FORMATTER_FORMAT_HTML);
    options.extra = allExtras(true);
    const std::string out = format(options);
    EXPECT_EQ(xmllint(out, "--html"), "") << out;
    // XML allows a single root element, but the style block and the wrapper stand side by side, so
    // a root is put around them.
    EXPECT_EQ(xmllint("<root>" + out + "</root>", ""), "") << out;
  }
  Style styled(uint16_t flags, uint8_t fg) {
    Style style;
    style.flags = flags;
    style.fg_color = StyleColor::index(fg);
    return style;
  }
};

// Styles change in the middle of a link and a link runs on over a row end, so tags opened inside
// others must be closed in the right order. The last target must not become a link, yet its text
// still needs escaping.
TEST_F(HtmlWellFormedTest, StyleChangesInsideLinks) {
  make(20, 6);
  startLink("http://a.example/?x=1&y=<2>");
  print("plain ");
  setStyle(styled(style_flag::kBold, 1));
  print("bold ");
  setStyle(styled(style_flag::kItalic, 2));
  print("italic\n");
  startLink("https://b.example/\"q\"");
  print("next");
  setStyle(Style{});
  print(" row\n");
  screen().endHyperlink();
  setStyle(styled(0, 3));
  startLink("javascript:alert('x')");
  print("<not a link> & 'text'");
  expectWellFormed();
}

TEST_F(HtmlWellFormedTest, LinksAndRunsAcrossPages) {
  make(12, 4, 1'000'000);
  // Runs until the content covers more than one page and then on to the next multiple of 7. The
  // large scrollback keeps the earlier rows.
  for (int i = 0; screen().pages().first() == screen().pages().last() || i % 7 != 0; ++i) {
    // The different periods make links and styles start and stop at different rows. The link from
    // row 9 lasts through row 11; the one started at 12 is ended again in the same pass.
    if (i % 3 == 0) startLink("http://x/" + std::to_string(i));
    if (i % 4 == 0) setStyle(styled(style_flag::kBold, static_cast<uint8_t>(i)));
    if (i % 5 == 0) setStyle(Style{});
    if (i % 6 == 0) screen().endHyperlink();
    print("r" + std::to_string(i) + " \u00e9\n");
  }
  expectWellFormed();
}

}  // namespace
}  // namespace tvt::testing
