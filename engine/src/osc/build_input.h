// What a payload builder sees when an OSC string ends, and what it answers.
#pragma once

#include <string_view>

#include "osc/capture.h"
#include "osc/command.h"
#include "osc/state.h"
#include "osc/terminator.h"
#include "sys/allocator.h"

namespace tvt::osc {

enum class Built : uint8_t {
  command,   // the command was written
  rejected,  // no command; the parser becomes invalid
  quiet,     // no command; the parser state stays as it was
};

struct BuildInput {
  Capture& capture;
  size_t content_len;  // payload length before any appended NUL
  bool has_payload;    // a ";" followed the OSC number
  Terminator terminator;
  const Allocator* allocator;  // null when the parser has none
  State state;
  Command& command;

  // The captured payload, without any NUL a builder appended.
  std::string_view bytes() const { return {capture.bytes().data(), content_len}; }
  // Writable view of the payload, for builders that cut it in place.
  char* data() const { return capture.bytes().data(); }

  // Appends a NUL after the payload so texts can be handed out C-style.
  // False when the capture has no room for it.
  bool terminate() { return capture.append(0); }

  // A payload is required and its texts are handed out NUL-terminated:
  // false means the builder rejects.
  bool takeText() { return has_payload && terminate(); }
};

Built buildTitle(BuildInput& in);
Built buildIcon(BuildInput& in);
Built buildReportPwd(BuildInput& in);
Built buildMouseShape(BuildInput& in);
Built buildClipboard(BuildInput& in);
Built buildSemanticPrompt(BuildInput& in);
Built buildRxvtExtension(BuildInput& in);
Built buildOsc9(BuildInput& in);
Built buildHyperlink(BuildInput& in);
Built buildIterm2(BuildInput& in);
Built buildKittyClipboard(BuildInput& in);
Built buildTextSizing(BuildInput& in);
Built buildContextSignal(BuildInput& in);
Built buildColorOperation(BuildInput& in);
Built buildKittyColorProtocol(BuildInput& in);

}  // namespace tvt::osc
