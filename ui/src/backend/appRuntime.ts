// The running application itself: its version, the platform it runs on, and
// starting it again.

import { shell } from "../shell";

export const appVersion = () => shell().app.version();
/** "linux", "macos", "windows", ... as the shell names it. */
export const platformName = () => shell().os.type();
export const restartApp = () => shell().process.restart();
