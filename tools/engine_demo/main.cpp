// engine_demo: a small host of the terminal engine. It runs /bin/sh on a real
// pseudo-terminal, feeds the shell's output through the engine binding,
// answers the engine's replies through the write callback, types keys
// through the key encoder and prints the screen as plain text.
//
//   engine_demo [--cols N] [--rows N] [--timeout-ms N] [--type TEXT | --wait TEXT]...
//
// The steps run in order: --type types TEXT ("\n" is Enter, "\b" Backspace),
// --wait feeds output until the screen shows TEXT. Then Ctrl+D ends the
// shell, and the screen goes to standard output. Exit status 0 when every
// step worked and the shell exited with 0; otherwise 1, with what failed on
// standard error (and the screen as it stood).
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "demo_session.h"

namespace {

struct Step {
  enum class Kind { Type, Wait } kind;
  std::string text;
};

struct Options {
  std::uint16_t cols = 80;
  std::uint16_t rows = 24;
  std::chrono::milliseconds timeout{10000};
  std::vector<Step> steps;
};

template <class T>
bool parse_number(std::string_view text, T& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && out > 0;
}

bool parse_option(std::string_view flag, std::string_view value, Options& options) {
  if (flag == "--type" || flag == "--wait") {
    options.steps.push_back({flag == "--type" ? Step::Kind::Type : Step::Kind::Wait, std::string(value)});
    return true;
  }
  if (flag == "--cols") return parse_number(value, options.cols);
  if (flag == "--rows") return parse_number(value, options.rows);
  long timeout_ms = 0;
  if (flag != "--timeout-ms" || !parse_number(value, timeout_ms)) return false;
  options.timeout = std::chrono::milliseconds(timeout_ms);
  return true;
}

bool parse(int argc, char** argv, Options& options) {
  if (argc % 2 == 0) {
    std::fprintf(stderr, "engine_demo: %s needs a value\n", argv[argc - 1]);
    return false;
  }
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!parse_option(argv[i], argv[i + 1], options)) {
      std::fprintf(stderr, "engine_demo: bad option %s %s\n", argv[i], argv[i + 1]);
      return false;
    }
  }
  return true;
}

bool run_step(engine_demo::DemoSession& session, const Step& step, std::chrono::milliseconds timeout) {
  if (step.kind == Step::Kind::Type) return session.type(engine_demo::keys_for_text(step.text));
  return session.wait_for(step.text, timeout);
}

int fail(engine_demo::DemoSession& session) {
  std::fprintf(stderr, "engine_demo: %s\n", session.error().c_str());
  if (const std::optional<std::string> shown = session.screen()) std::fputs(shown->c_str(), stdout);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: engine_demo [--cols N] [--rows N] [--timeout-ms N] [--type TEXT | --wait TEXT]...\n");
    return 2;
  }
  std::string error;
  std::optional<engine_demo::DemoSession> session = engine_demo::DemoSession::start(options.cols, options.rows, error);
  if (!session) {
    std::fprintf(stderr, "engine_demo: %s\n", error.c_str());
    return 1;
  }
  for (const Step& step : options.steps) {
    if (!run_step(*session, step, options.timeout)) return fail(*session);
  }
  const std::optional<int> status = session->finish(options.timeout);
  if (!status) return fail(*session);
  const std::optional<std::string> shown = session->screen();
  if (!shown) return fail(*session);
  std::fputs(shown->c_str(), stdout);
  std::fputc('\n', stdout);
  if (*status != 0) {
    std::fprintf(stderr, "engine_demo: the shell exited with status %d\n", *status);
    return 1;
  }
  return 0;
}
