// Brings the page up: configuration and font first, then theme and
// preferences, then the App root. A failure here leaves only a message.

import { createApp } from "vue";
import { getConfig } from "../backend/commandClient";
import { errorText } from "../backend/errorMarkers";
import type { Config } from "../backend/wireTypes";
import { openDb } from "../data/db";
import { startFirstHostRead } from "../data/firstHostRead";
import { markLostSecrets, openSecrets } from "../data/secrets";
import { startSyncEngine } from "../data/syncStart";
import { platformName } from "../backend/appRuntime";
import { currentWindowLabel } from "../backend/pageWindow";
import { keybindings } from "../keybindings/keybindingStore";
import { applyUiPrefs } from "../stores/uiPrefs";
import { trackWindowFocus } from "../stores/windowFocus";
import { loadTheme } from "../theme/themeStore";
import App from "../views/App.vue";
import { FONT_FAMILY, FONT_URL } from "./embeddedFont";
import { opensOnHome } from "./startView";

export { FONT_FAMILY, FONT_URL };

const FONT_TIMEOUT_MS = 5000;

export function withTimeout<T>(promise: Promise<T>, ms: number, label: string): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`${label} timed out after ${ms}ms`)), ms);
    promise.then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      (err) => {
        clearTimeout(timer);
        reject(err);
      },
    );
  });
}

/** Appends the embedded font unless the family list already names it. */
export function withFontFallback(fontFamily: string): string {
  const lower = fontFamily.toLowerCase();
  if (lower.includes(FONT_FAMILY.toLowerCase()) || lower.includes("notomono nfm")) return fontFamily;
  return `${fontFamily}, "${FONT_FAMILY}"`;
}

export async function loadFontFace(url = FONT_URL): Promise<void> {
  try {
    const face = new FontFace(FONT_FAMILY, `url(${url}) format("truetype")`);
    document.fonts.add(await withTimeout(face.load(), FONT_TIMEOUT_MS, `font ${FONT_FAMILY}`));
  } catch (err) {
    console.error(`[font] failed to load ${FONT_FAMILY} from ${url}:`, err);
  }
}

/**
 * Learns whether the vault lost its secrets and then marks the rows that
 * need theirs again. Only the main window marks: every window of the run
 * hears the same answer, and a window opened later would mark again a
 * record the user has meanwhile repaired. The page runs on without secrets
 * when this fails.
 */
export async function openSecretsAtStart(dbOpened: Promise<unknown>): Promise<void> {
  try {
    const quarantined = await openSecrets();
    if (!quarantined || currentWindowLabel() !== "main") return;
    await dbOpened;
    await markLostSecrets();
  } catch (err) {
    console.error("openSecrets failed — continuing without secrets", err);
  }
}

/**
 * A window that opens on Home asks for its first hosts once the database is
 * open and the lost secrets are marked, without waiting for the font, and
 * mounts once they are in: the host list is then built with its first cards,
 * which the page's first layout and paint include, instead of drawing them
 * in a task of their own after it. A read that fails does not hold the
 * start; the host list reports it.
 */
async function readHomeEarly(configLoaded: Promise<Config>, dataReady: Promise<unknown>): Promise<void> {
  const [config] = await Promise.all([configLoaded, dataReady]);
  if (!opensOnHome(currentWindowLabel(), config.ui)) return;
  await startFirstHostRead().settled;
}

export async function bootstrapPage(): Promise<void> {
  const configLoaded = getConfig();
  const dbOpened = openDb();
  const secretsOpened = openSecretsAtStart(dbOpened);
  const [config] = await Promise.all([
    configLoaded,
    dbOpened,
    secretsOpened,
    loadFontFace(),
    readHomeEarly(configLoaded, Promise.all([dbOpened, secretsOpened])),
  ]);
  performance.mark("tolmo:bootstrap-done");
  loadTheme(config.theme);
  applyUiPrefs(config.ui);
  keybindings.loadKeybindings(config.keybindings);
  void trackWindowFocus().catch((err) => console.error("[windowFocus] focus events failed:", err));
  startSyncEngine();
  const started: Config = { ...config, font_family: withFontFallback(config.font_family) };
  createApp(App, { config: started }).mount("#app");
  performance.mark("tolmo:app-mounted");
}

export async function startPage(): Promise<void> {
  try {
    await bootstrapPage();
  } catch (err) {
    console.error("init failed", err);
    document.body.textContent = `init failed: ${errorText(err)}`;
  }
}

export async function markPlatform(): Promise<void> {
  try {
    document.documentElement.classList.add(`platform-${await platformName()}`);
  } catch (err) {
    console.error("[platform] osType failed:", err);
  }
}

const TEXT_FIELD_ATTRIBUTES: Record<string, string> = {
  autocorrect: "off",
  autocapitalize: "off",
  autocomplete: "off",
  spellcheck: "false",
};

/** Every text input and text area the page creates gets autocorrection and spell checking off. */
export function patchTextFieldCreation(doc: Document = document): void {
  const create = doc.createElement.bind(doc);
  doc.createElement = ((tag: string, options?: ElementCreationOptions) => {
    const el = create(tag, options);
    const name = tag.toLowerCase();
    if (name === "input" || name === "textarea") {
      for (const [attr, value] of Object.entries(TEXT_FIELD_ATTRIBUTES)) el.setAttribute(attr, value);
    }
    return el;
  }) as Document["createElement"];
}
