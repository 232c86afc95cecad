// The log form of a parser action:
//   terminal.Parser.Action{ .csi_dispatch = .{ .intermediates = {  }, ... } }
#pragma once

#include "parser/parser.h"
#include "sys/log.h"

namespace tvt {

void formatAction(log::Line& out, const Parser::Action& action);

}  // namespace tvt
