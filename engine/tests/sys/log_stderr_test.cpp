/*
 * Checks the exact bytes tvt_sys_log_stderr writes by pointing file descriptor 2 at a pipe. logged
 * captures a single call and returns its text, and the tests compare that with the expected line.
 * Reading starts only after the writing is done, so a captured text has to fit in the pipe's
 * buffer or the write would block.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "sys/log.h"
#include "tvt/sys.h"

namespace {

// Points file descriptor 2 at a pipe for the lifetime of the object.
class StderrCapture {
 public:
  StderrCapture() {
    // Text buffered earlier must go to the real standard error, not into the capture.
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    EXPECT_EQ(pipe(pipe_), 0);
    dup2(pipe_[1], STDERR_FILENO);
  }
  ~StderrCapture() { restore(); }

  // Restores standard error and returns everything written meanwhile.
  std::string take() {
    // Both write ends have to be gone before the loop below: restore replaces descriptor 2 and
    // closes pipe_[1]. Otherwise read would wait forever instead of returning 0 at the end.
    restore();
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(pipe_[0], buf, sizeof(buf))) > 0) out.append(buf, static_cast<size_t>(n));
    close(pipe_[0]);
    return out;
  }

 private:
  void restore() {
    // saved_ doubles as the "still redirected" flag, so the destructor does nothing after take.
    if (saved_ < 0) return;
    // Flushed while descriptor 2 is still the pipe, so buffered output lands in the capture.
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    close(pipe_[1]);
    saved_ = -1;
  }

  int saved_ = -1;
  int pipe_[2] = {-1, -1};
};

const uint8_t* bytes(std::string_view s) { return reinterpret_cast<const uint8_t*>(s.data()); }

std::string logged(uint32_t level, std::string_view scope, std::string_view message) {
  StderrCapture capture;
  tvt_sys_log_stderr(nullptr, level, bytes(scope), scope.size(), bytes(message), message.size());
  return capture.take();
}

TEST(LogStderr, LineForm) {
  struct Case {
    uint32_t level;
    std::string_view scope;
    std::string_view message;
    std::string_view line;
  };
  // An empty scope drops its parentheses, an empty message still leaves the colon and space, and a
  // level outside 0 to 3 prints as unknown.
  for (const Case& c : {
           Case{0, "screen", "x", "[error](screen): x\n"},
           Case{1, "", "x", "[warning]: x\n"},
           Case{2, "osc", "set title", "[info](osc): set title\n"},
           Case{3, "parser", "", "[debug](parser): \n"},
           Case{9, "sgr", "m", "[unknown](sgr): m\n"},
       }) {
    EXPECT_EQ(logged(c.level, c.scope, c.message), c.line) << c.line;
  }
}

TEST(LogStderr, ControlCharactersAreEscaped) {
  struct Case {
    std::string_view message;
    std::string_view written;
  };
  // Control bytes, tab and newline included, become \x and two hex digits, which keeps a message
  // on one line. Malformed UTF-8 is escaped byte by byte, and valid printable text passes
  // unchanged. The explicit length 7 keeps the embedded NUL (3 + 1 + 3), and split literals such
  // as "\x9b" "1m" stop the hex escape from taking in the 1.
  for (const Case& c : {
           Case{"a\x1b[2Jb", "a\\x1b[2Jb"},
           Case{"tab\there\nnext\r", "tab\\x09here\\x0anext\\x0d"},
           Case{std::string_view("nul\0end", 7), "nul\\x00end"},
           Case{"del\x7f", "del\\x7f"},
           Case{"c1 \xc2\x9b" "1m", "c1 \\xc2\\x9b1m"},          // U+009B CSI as UTF-8
           Case{"raw \x9b" "1m", "raw \\x9b1m"},                  // a lone C1 byte
           Case{"cut \xe2\x82", "cut \\xe2\\x82"},               // truncated sequence
           Case{"overlong \xc0\x9b", "overlong \\xc0\\x9b"},
           Case{"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
           Case{"nbsp\xc2\xa0", "nbsp\xc2\xa0"},
       }) {
    EXPECT_EQ(logged(1, "stream", c.message), "[warning](stream): " + std::string(c.written) + "\n")
        << c.written;
  }
}

TEST(LogStderr, ScopeIsEscapedToo) {
  EXPECT_EQ(logged(0, "a\x1b" "b", "m"), "[error](a\\x1bb): m\n");
}

TEST(LogStderr, LongMessageIsWrittenWhole) {
  // The control byte at the very end shows that escaping still applies after 5000 plain bytes.
  std::string message(5000, 'y');
  message += '\x07';
  EXPECT_EQ(logged(2, "page_list", message),
            "[info](page_list): " + std::string(5000, 'y') + "\\x07\n");
}

TEST(LogStderr, InstalledAsTheEngineLogCallback) {
  StderrCapture capture;
  tvt_sys_set(TVT_SYS_OPT_LOG, reinterpret_cast<const void*>(&tvt_sys_log_stderr));
  tvt::log::warn("terminal", "n=", 3);
  tvt_sys_set(TVT_SYS_OPT_LOG, nullptr);
  EXPECT_EQ(capture.take(), "[warning](terminal): n=3\n");
}

// The lock is reentrant: a thread that holds standard error (as stdio users
// do with flockfile) can still log.
TEST(LogStderr, ReentrantForTheThreadHoldingTheLock) {
  StderrCapture capture;
  flockfile(stderr);
  tvt_sys_log_stderr(nullptr, 0, bytes("screen"), 6, bytes("inner"), 5);
  funlockfile(stderr);
  EXPECT_EQ(capture.take(), "[error](screen): inner\n");
}

}  // namespace
