import { installConsoleHook } from "./app/consoleHook";
import { markPlatform, patchTextFieldCreation, startPage } from "./app/bootstrapPage";
import { installDragRegion } from "./shell";
import "./theme/tokens.css";

installConsoleHook();
void markPlatform();
patchTextFieldCreation();
installDragRegion();

if (document.readyState === "loading") {
  document.addEventListener("DOMContentLoaded", () => void startPage(), { once: true });
} else {
  void startPage();
}
