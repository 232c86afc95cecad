#pragma once

// Records what the process writes to standard error while it lives, and can
// be read at any moment, so a test waits for a diagnostic line to appear
// instead of sleeping and hoping it did.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "lib/tests/test_env.h"

namespace lib::testing {

class StderrRecorder {
 public:
  StderrRecorder() : saved_(::dup(STDERR_FILENO)), stream_(std::tmpfile()), file_(::fileno(stream_)) {
    std::fflush(stderr);
    ::dup2(file_, STDERR_FILENO);
  }
  ~StderrRecorder() {
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    std::fclose(stream_);
  }
  StderrRecorder(const StderrRecorder&) = delete;
  StderrRecorder& operator=(const StderrRecorder&) = delete;

  // Everything written so far.
  std::string text() const {
    std::fflush(stderr);
    std::string out;
    char buf[4096];
    for (off_t at = 0;;) {
      const ssize_t n = ::pread(file_, buf, sizeof buf, at);
      if (n <= 0) return out;
      out.append(buf, static_cast<std::size_t>(n));
      at += n;
    }
  }

  // Whether `line` appears within the progress bound.
  bool wait_for(std::string_view line) const {
    return wait_until([&] { return text().find(line) != std::string::npos; });
  }

 private:
  int saved_;
  std::FILE* stream_;
  int file_;
};

}  // namespace lib::testing
