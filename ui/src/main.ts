import { installConsoleHook } from "./app/consoleHook";
import { markPlatform, patchTextFieldCreation, startPage } from "./app/bootstrapPage";
import { trackPointer } from "./menus/menuStore";
import { builtinCommands } from "./palette/builtinCommands";
import { registerCommandSource } from "./palette/paletteCommand";
import { installDragRegion } from "./app/windowDragRegion";
import { installBackupImportFlow } from "./backup/backupImportFlow";
import "./theme/tokens.css";
import "./theme/animations.css";
import "./theme/utilities.css";

// Every module of the script has been evaluated by now.
performance.mark("tolmo:script-run");
installConsoleHook();
void markPlatform();
patchTextFieldCreation();
installDragRegion();
trackPointer();
registerCommandSource(builtinCommands);
installBackupImportFlow();

if (document.readyState === "loading") {
  document.addEventListener("DOMContentLoaded", () => void startPage(), { once: true });
} else {
  void startPage();
}
