// OSC 1337: iTerm2's "Key=value" commands. The keys are recognised, but only
// Copy and CurrentDir become commands; the rest yield nothing.
#include <array>

#include "osc/build_input.h"

namespace tvt::osc {
namespace {

// keyOf() turns a position in kKeys into this enum by a cast, so both lists must keep the same
// order and length.
enum class Iterm2Key : uint8_t {
  AddAnnotation, AddHiddenAnnotation, Block, Button, ClearCapturedOutput,
  ClearScrollback, Copy, CopyToClipboard, CurrentDir, CursorShape, Custom,
  Disinter, EndCopy, File, FileEnd, FilePart, HighlightCursorLine,
  MultipartFile, OpenURL, PopKeyLabels, PushKeyLabels, RemoteHost,
  ReportCellSize, ReportVariable, RequestAttention, RequestUpload,
  SetBackgroundImageFile, SetBadgeFormat, SetColors, SetKeyLabel, SetMark,
  SetProfile, SetUserVar, ShellIntegrationVersion, StealFocus, UnicodeVersion,
};

constexpr std::array<std::string_view, 36> kKeys = {
    "AddAnnotation", "AddHiddenAnnotation", "Block", "Button", "ClearCapturedOutput",
    "ClearScrollback", "Copy", "CopyToClipboard", "CurrentDir", "CursorShape", "Custom",
    "Disinter", "EndCopy", "File", "FileEnd", "FilePart", "HighlightCursorLine",
    "MultipartFile", "OpenURL", "PopKeyLabels", "PushKeyLabels", "RemoteHost",
    "ReportCellSize", "ReportVariable", "RequestAttention", "RequestUpload",
    "SetBackgroundImageFile", "SetBadgeFormat", "SetColors", "SetKeyLabel", "SetMark",
    "SetProfile", "SetUserVar", "ShellIntegrationVersion", "StealFocus", "UnicodeVersion",
};

// Bounds for the names in kKeys: "Copy" and "File" have 4 letters, "ShellIntegrationVersion" has
// 23. A key outside them is refused before the scan, so adding a shorter or longer name means
// changing these too.
constexpr size_t kMinKeyLen = 4;
constexpr size_t kMaxKeyLen = 23;

// Folds ASCII letters only, independent of the locale; other bytes compare exactly.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::optional<Iterm2Key> keyOf(std::string_view key) {
  if (key.size() < kMinKeyLen || key.size() > kMaxKeyLen) return std::nullopt;
  for (size_t i = 0; i < kKeys.size(); ++i) {
    if (equalsIgnoringCase(key, kKeys[i])) return static_cast<Iterm2Key>(i);
  }
  return std::nullopt;
}

// "Copy=:data" with data neither empty nor "?".
Built copy(BuildInput& in, std::string_view value) {
  // A quiet result yields no command but, unlike a rejected one, does not make Parser::end() set
  // the state to invalid.
  if (value.empty() || value[0] != ':') return Built::quiet;
  const std::string_view data = value.substr(1);
  if (data.empty() || data == "?") return Built::quiet;
  in.command.payload = ClipboardContents{'c', data};
  return Built::command;
}

}  // namespace

Built buildIterm2(BuildInput& in) {
  if (!in.takeText()) return Built::rejected;
  const std::string_view payload = in.bytes();
  std::string_view key = payload;
  std::string_view value;
  // Only the first "=" splits, so "Copy=:aGk=" gives key "Copy" and value ":aGk=", padding intact.
  // Without "=" the whole payload is the key and the value is empty.
  if (const size_t eq = payload.find('='); eq != std::string_view::npos) {
    in.data()[eq] = '\0';
    key = payload.substr(0, eq);
    value = payload.substr(eq + 1);
  }
  const auto which = keyOf(key);
  if (which == Iterm2Key::Copy) return copy(in, value);
  // An unknown key is nullopt and matches neither test, so it ends quiet, as does "CurrentDir="
  // with no value.
  if (which == Iterm2Key::CurrentDir && !value.empty()) {
    in.command.payload = ReportPwd{value};
    return Built::command;
  }
  return Built::quiet;
}

}  // namespace tvt::osc
