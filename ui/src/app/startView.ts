import type { UiPrefs } from "../backend/wireTypes";

/**
 * Whether this window's page opens on Home: the first window does when the
 * preferences say so; every other window learns its role first.
 */
export function opensOnHome(windowLabel: string, ui: UiPrefs): boolean {
  return windowLabel === "main" && ui.startup_view === "home";
}
