/*
 * Formats a colour reply. Multiplying an 8-bit channel by 257 repeats its byte, so 0xAB goes out
 * as abab.
 */
#include "tab/osc_color_reply.h"

#include <cstdio>

namespace tab {

std::string osc_color_reply(int code, Rgb color, osc_notify::OscTerminator terminator) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "\x1b]%d;rgb:%04x/%04x/%04x", code, color.r * 257, color.g * 257, color.b * 257);
  std::string reply(buf);
  reply += terminator == osc_notify::OscTerminator::Bel ? "\x07" : "\x1b\\";
  return reply;
}

}  // namespace tab
