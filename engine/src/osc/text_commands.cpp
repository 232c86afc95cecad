// OSC 0/2 (title), 1 (icon), 7 (working directory) and 22 (pointer shape):
// the whole payload is the text.
#include "osc/build_input.h"

namespace tvt::osc {

Built buildTitle(BuildInput& in) {
  if (!in.takeText()) return Built::rejected;
  in.command.payload = ChangeWindowTitle{in.bytes()};
  return Built::command;
}

Built buildIcon(BuildInput& in) {
  if (!in.takeText()) return Built::rejected;
  in.command.payload = ChangeWindowIcon{in.bytes()};
  return Built::command;
}

Built buildReportPwd(BuildInput& in) {
  if (!in.takeText()) return Built::rejected;
  in.command.payload = ReportPwd{in.bytes()};
  return Built::command;
}

Built buildMouseShape(BuildInput& in) {
  if (!in.takeText()) return Built::rejected;
  in.command.payload = MouseShape{in.bytes()};
  return Built::command;
}

}  // namespace tvt::osc
