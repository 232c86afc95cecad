// OSC 9: a desktop notification, unless the payload starts with one of the
// ConEmu prefixes. Only the bytes of each prefix are tested.
#include <algorithm>

#include "osc/build_input.h"
#include "osc/number.h"

namespace tvt::osc {
namespace {

constexpr uint16_t kDefaultSleepMs = 100;
constexpr uint16_t kMaxSleepMs = 10'000;
constexpr uint64_t kMaxProgress = 100;

bool startsWith(std::string_view text, std::string_view prefix) {
  // substr clamps to the text's length, so a text shorter than the prefix compares unequal instead
  // of throwing.
  return text.substr(0, prefix.size()) == prefix;
}

// Empty, malformed or above 65535 gives the default, the rest is capped: "1;250" yields 250 ms,
// "1;20000" 10000 ms and "1;70000" 100 ms.
ConemuSleep sleepFrom(std::string_view digits) {
  const auto value = parseUnsigned(digits, UINT16_MAX);
  if (!value) return {kDefaultSleepMs};
  return {static_cast<uint16_t>(*value < kMaxSleepMs ? *value : kMaxSleepMs)};
}

std::optional<ConemuXtermEmulation> xtermEmulationFrom(std::string_view payload) {
  if (payload == "10") return ConemuXtermEmulation{true, true};
  // Past the bare "10", just the fourth byte decides, so "10;1x" equals "10;1". An unlisted digit
  // such as "10;7" returns nullopt, and the payload ends up as a notification.
  if (payload.size() < 4 || !startsWith(payload, "10;")) return std::nullopt;
  switch (payload[3]) {
    case '0': return ConemuXtermEmulation{false, false};
    case '1': return ConemuXtermEmulation{true, true};
    case '2': return ConemuXtermEmulation{std::nullopt, false};
    case '3': return ConemuXtermEmulation{std::nullopt, true};
    default: return std::nullopt;
  }
}

// "4;" then a state digit, then for set/error/pause an optional ";value".
std::optional<ConemuProgressReport> progressFrom(std::string_view payload) {
  if (payload.size() < 3 || !startsWith(payload, "4;")) return std::nullopt;
  const char digit = payload[2];
  if (digit < '0' || digit > '4') return std::nullopt;
  ConemuProgressReport report{static_cast<ProgressState>(digit - '0'), std::nullopt};
  // "4;1" reports 0, but once a second ";" follows, the value alone decides: "4;1;" and "4;1;x"
  // leave no progress at all.
  if (report.state == ProgressState::set) report.progress = 0;
  const bool takes_value = report.state == ProgressState::set ||
                           report.state == ProgressState::error ||
                           report.state == ProgressState::pause;
  if (takes_value && payload.size() > 3 && payload[3] == ';') {
    // The wide limit lets large numbers parse and then be clamped, so "4;1;250" reports 100 rather
    // than failing.
    const auto value = parseUnsigned(payload.substr(4), UINT64_MAX);
    report.progress.reset();
    if (value) report.progress = static_cast<uint8_t>(std::min(*value, kMaxProgress));
  }
  return report;
}

// The ConEmu forms that carry a text after a fixed prefix.
template <typename T>
Built textForm(BuildInput& in, std::string_view prefix) {
  // buildOsc9() has already matched the prefix, so the substr below cannot start past the end.
  if (!in.terminate()) return Built::rejected;
  in.command.payload = T{in.bytes().substr(prefix.size())};
  return Built::command;
}

Built notification(BuildInput& in) {
  if (!in.terminate()) return Built::rejected;
  in.command.payload = ShowDesktopNotification{std::string_view(), in.bytes()};
  return Built::command;
}

Built changeTabTitle(BuildInput& in) {
  // A bare "3;" carries nullopt, not an empty title. It hands on no text, so terminate() is not
  // called for it.
  if (in.bytes().size() == 2) {
    in.command.payload = ConemuChangeTabTitle{std::nullopt};
    return Built::command;
  }
  if (!in.terminate()) return Built::rejected;
  in.command.payload = ConemuChangeTabTitle{in.bytes().substr(2)};
  return Built::command;
}

}  // namespace

// Tests run in turn and the first match wins; what none accepts becomes a notification with its
// full text, such as "1" or "4;9". "12" and "5" need no ";", so "5 files" is a wait for input.
Built buildOsc9(BuildInput& in) {
  if (!in.has_payload) return Built::rejected;
  const std::string_view payload = in.bytes();
  if (startsWith(payload, "1;")) {
    in.command.payload = sleepFrom(payload.substr(2));
    return Built::command;
  }
  if (const auto emulation = xtermEmulationFrom(payload)) {
    in.command.payload = *emulation;
    return Built::command;
  }
  if (startsWith(payload, "11;")) return textForm<ConemuComment>(in, "11;");
  if (startsWith(payload, "12")) {
    // The same command that OSC 133 "A" gives without options.
    in.command.payload = SemanticPrompt{SemanticPromptAction::fresh_line_new_prompt, {}};
    return Built::command;
  }
  if (startsWith(payload, "2;")) return textForm<ConemuShowMessageBox>(in, "2;");
  if (startsWith(payload, "3;")) return changeTabTitle(in);
  if (const auto report = progressFrom(payload)) {
    in.command.payload = *report;
    return Built::command;
  }
  if (startsWith(payload, "5")) {
    in.command.payload = ConemuWaitInput{};
    return Built::command;
  }
  if (startsWith(payload, "6;")) return textForm<ConemuGuimacro>(in, "6;");
  if (startsWith(payload, "7;")) return textForm<ConemuRunProcess>(in, "7;");
  if (startsWith(payload, "8;")) return textForm<ConemuOutputEnvironmentVariable>(in, "8;");
  if (startsWith(payload, "9;")) return textForm<ReportPwd>(in, "9;");
  return notification(in);
}

}  // namespace tvt::osc
