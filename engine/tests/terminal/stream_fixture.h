// A terminal fed through tvt_terminal_vt_write, with a host that records
// every reply it is handed (one string per write_pty call), the screen as
// text and the log lines of the dispatch.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "page/page_node.h"
#include "support/log_capture.h"
#include "terminal/terminal_handle.h"
#include "tvt/terminal.h"
#include "unicode/utf8_encode.h"

namespace tvt::testing {

// Couples a terminal opened through the C interface to a plain struct standing in for the host.
// The fixture passes the struct's address as userdata, so the static callbacks, which have no
// fixture pointer, can find it again. Bytes go in through write; replies and title changes come
// back through the callbacks, while the answers a test wants given are read from the same struct
// when the engine asks. The query callbacks are installed only by answerEverything, and an empty
// optional makes its callback return false, which means no answer.
struct StreamHost {
  std::vector<std::string> replies;
  int titles_changed = 0;
  std::string answerback;
  std::string version;
  std::optional<TvtSizeReportSize> size;
  std::optional<uint32_t> scheme;
  std::optional<TvtDeviceAttributes> attributes;
};

class StreamTest : public ::testing::Test {
 protected:
  void SetUp() override { open(80, 24); }
  void TearDown() override { tvt_terminal_free(term_); }

  // Replaces the current terminal, so a test can call it again for another size or allocator.
  // Options belong to the terminal: after a reopen the query callbacks have to be installed again.
  // The recorded replies and the title count live in host_ and carry over.
  void open(uint16_t cols, uint16_t rows, const TvtAllocator* allocator = nullptr) {
    tvt_terminal_free(term_);
    // Cleared before the new call, because a failed ASSERT returns from here and TearDown would
    // otherwise free the old terminal a second time.
    term_ = nullptr;
    ASSERT_EQ(tvt_terminal_new(allocator, &term_, TvtTerminalOptions{cols, rows, 100000}), TVT_SUCCESS);
    set(TVT_TERMINAL_OPT_USERDATA, &host_);
    set(TVT_TERMINAL_OPT_WRITE_PTY, reinterpret_cast<const void*>(&recordReply));
    set(TVT_TERMINAL_OPT_TITLE_CHANGED, reinterpret_cast<const void*>(&countTitle));
  }
  // A failed ASSERT leaves only this helper; the test that called it goes on, marked as failed.
  void set(TvtTerminalOption option, const void* value) { ASSERT_EQ(tvt_terminal_set(term_, option, value), TVT_SUCCESS); }
  // Installs the host answers that the host_ fields hold.
  void answerEverything() {
    set(TVT_TERMINAL_OPT_ENQUIRY, reinterpret_cast<const void*>(&answerback));
    set(TVT_TERMINAL_OPT_XTVERSION, reinterpret_cast<const void*>(&version));
    set(TVT_TERMINAL_OPT_SIZE, reinterpret_cast<const void*>(&size));
    set(TVT_TERMINAL_OPT_COLOR_SCHEME, reinterpret_cast<const void*>(&scheme));
    set(TVT_TERMINAL_OPT_DEVICE_ATTRIBUTES, reinterpret_cast<const void*>(&attributes));
  }

  void write(std::string_view bytes) {
    tvt_terminal_vt_write(term_, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  // Everything replied to the bytes, in one string; empty when nothing.
  std::string replyTo(std::string_view bytes) {
    // Old replies are dropped before the write, not after it, so a test can still count the
    // write_pty calls in host_.replies once this returns.
    host_.replies.clear();
    write(bytes);
    std::string all;
    for (const std::string& r : host_.replies) all += r;
    return all;
  }
  // The log text of the bytes, all pieces joined.
  std::string logOf(std::string_view bytes) {
    // The capture must exist before the write, since it collects what is logged during its
    // lifetime.
    LogCapture capture;
    write(bytes);
    return capture.joined();
  }

  Terminal& terminal() { return TerminalHandle::from(term_)->terminal(); }
  Screen& screen() { return terminal().screen(); }
  const Cursor& cursor() { return screen().cursor(); }

  const Cell& cell(uint16_t x, uint16_t y) {
    // The pin is dereferenced unchecked, so x and y must lie inside the active area. pin.y is the
    // row within the node's page and can differ from y. The returned reference points into that
    // page: read it before writing more bytes.
    const Pin pin = *screen().pages().pin(Point{PointTag::Active, x, y});
    return pin.node->page.getCell(pin.y, x);
  }
  Style styleAt(uint16_t x, uint16_t y) {
    const Pin pin = *screen().pages().pin(Point{PointTag::Active, x, y});
    const Cell& c = pin.node->page.getCell(pin.y, x);
    // Style id 0 stands for the default style and is not looked up in the page's style table.
    if (c.styleId() == 0) return Style{};
    return pin.node->page.styles.get(pin.node->page.memory, c.styleId());
  }
  // Row y in UTF-8, blanks as spaces, trailing blanks dropped.
  std::string rowText(uint16_t y) {
    std::string out;
    for (uint16_t x = 0; x < terminal().cols; ++x) unicode::appendUtf8(out, cell(x, y).codepoint() == 0 ? ' ' : cell(x, y).codepoint());
    // For a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
    // string is erased. Spaces that were really printed at the end of a row are dropped too.
    return out.erase(out.find_last_not_of(' ') + 1);
  }
  // The rows of the active area joined with newlines, trailing empty rows
  // dropped.
  std::string screenText() {
    std::string out;
    for (uint16_t y = 0; y < terminal().rows; ++y) out += rowText(y) + "\n";
    // With "ab" in the first of three rows the string is "ab\n\n\n" and becomes "ab". Empty rows
    // above text stay as leading newlines.
    return out.erase(out.find_last_not_of('\n') + 1);
  }

  TvtTerminal* term_ = nullptr;
  StreamHost host_;

 private:
  static StreamHost& hostOf(void* u) { return *static_cast<StreamHost*>(u); }
  static void recordReply(TvtTerminal*, void* u, const uint8_t* bytes, uint64_t len) {
    hostOf(u).replies.emplace_back(reinterpret_cast<const char*>(bytes), len);
  }
  static void countTitle(TvtTerminal*, void* u) { ++hostOf(u).titles_changed; }
  static TvtString answerback(TvtTerminal*, void* u) {
    // The returned string points into host_ without a copy, so the field must not change while the
    // engine is still reading it.
    const std::string& s = hostOf(u).answerback;
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
  }
  static TvtString version(TvtTerminal*, void* u) {
    const std::string& s = hostOf(u).version;
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
  }
  static bool size(TvtTerminal*, void* u, TvtSizeReportSize* out) {
    if (!hostOf(u).size) return false;
    *out = *hostOf(u).size;
    return true;
  }
  static bool scheme(TvtTerminal*, void* u, uint32_t* out) {
    if (!hostOf(u).scheme) return false;
    *out = *hostOf(u).scheme;
    return true;
  }
  static bool attributes(TvtTerminal*, void* u, TvtDeviceAttributes* out) {
    if (!hostOf(u).attributes) return false;
    *out = *hostOf(u).attributes;
    return true;
  }
};

}  // namespace tvt::testing
