// A stream handler that writes what it receives as short text events, so
// tests compare whole event lists. Consecutive prints join into one
// "print:<utf-8>" event and consecutive APC bytes into one "apc:<bytes>";
// an OSC command shows its tag number (and a window title its text).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "osc/command.h"
#include "parser/parser.h"
#include "unicode/utf8_encode.h"

namespace tvt::testing {

class RecordingHandler {
 public:
  void print(uint32_t cp) {
    if (events_.empty() || events_.back().rfind("print:", 0) != 0) events_.push_back("print:");
    unicode::appendUtf8(events_.back(), cp);
  }
  void execute(uint8_t byte) { events_.push_back("exec:" + hex(byte)); }
  void csiDispatch(const Parser::Csi& csi) {
    std::string e = "csi:";
    e.append(csi.intermediates.begin(), csi.intermediates.end());
    e += '|';
    for (size_t i = 0; i < csi.params.size(); ++i) {
      if (i != 0) e += (csi.params_sep.mask >> (i - 1)) & 1 ? ':' : ';';
      e += std::to_string(csi.params[i]);
    }
    e += '|';
    e += static_cast<char>(csi.final);
    events_.push_back(e);
  }
  void escDispatch(const Parser::Esc& esc) {
    std::string e = "esc:";
    e.append(esc.intermediates.begin(), esc.intermediates.end());
    e += '|';
    e += static_cast<char>(esc.final);
    events_.push_back(e);
  }
  void oscDispatch(const osc::Command& command) {
    std::string e = "osc:" + std::to_string(static_cast<int>(command.tag()));
    if (const auto* title = command.get<osc::ChangeWindowTitle>()) e += ":" + std::string(title->title);
    events_.push_back(e);
  }
  void apcStart() { events_.push_back("apc_start"); }
  void apcPut(std::span<const uint8_t> bytes) {
    if (events_.empty() || events_.back().rfind("apc:", 0) != 0) events_.push_back("apc:");
    events_.back().append(bytes.begin(), bytes.end());
  }
  void apcEnd() { events_.push_back("apc_end"); }

  const std::vector<std::string>& events() const { return events_; }
  void clear() { events_.clear(); }

  static std::string hex(uint8_t byte) {
    static constexpr char kHex[] = "0123456789abcdef";
    return std::string{kHex[byte >> 4], kHex[byte & 0xF]};
  }

 private:
  std::vector<std::string> events_;
};

}  // namespace tvt::testing
