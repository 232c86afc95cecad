import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { BUILTIN_THEMES } from "../src/theme/builtinThemes";
import { parseHexChannels, themeLuminance, themesEqual } from "../src/theme/color";
import { activeTheme, applyThemeToDocument, loadTheme, matchBuiltinTheme, setTheme } from "../src/theme/themeStore";
import { setShell } from "../src/shell";
import { FakeShell, flush } from "./support/fakeShell";

const mocha = BUILTIN_THEMES[0].theme;
const rootStyle = () => document.documentElement.style;

describe("colour helpers", () => {
  it.each([
    ["#fff", [255, 255, 255]],
    ["  #1e1e2e ", [30, 30, 46]],
    ["abc", [170, 187, 204]],
    ["#12zz56", [18, 0, 86]],
    ["#12", [18, 0, 0]],
  ])("parses %j", (text, channels) => {
    expect(parseHexChannels(text)).toEqual(channels);
  });

  it.each([
    ["#fff", "light"],
    ["#808080", "light"],
    ["#7f7f7f", "dark"],
    ["#000000", "dark"],
  ])("background %s gives color-scheme %s", (bg, scheme) => {
    applyThemeToDocument({ ...mocha, background: bg });
    expect(rootStyle().colorScheme).toBe(scheme);
  });

  it("computes luminance from weighted channels", () => {
    expect(themeLuminance("#808080")).toBeCloseTo(128 / 255);
    expect(themeLuminance("#ff0000")).toBeCloseTo(0.299);
  });
});

describe("theme matching", () => {
  it("ships seven themes, the first equal to the backend default", () => {
    expect(BUILTIN_THEMES.map((b) => b.name)).toEqual([
      "Catppuccin Mocha", "Catppuccin Latte", "Dracula", "Solarized Dark", "Gruvbox Dark", "Nord", "Pitch Black",
    ]);
    for (const b of BUILTIN_THEMES) expect(b.theme.palette).toHaveLength(16);
    expect(mocha).toMatchObject({ background: "#1e1e2e", foreground: "#cdd6f4", cursor: "#f5e0dc" });
  });

  it.each([
    ["letter case only", { ...mocha, background: "#1E1E2E" }, "Catppuccin Mocha"],
    ["fifteen palette entries", { ...mocha, palette: mocha.palette.slice(0, 15) }, null],
    ["one palette entry changed", { ...mocha, palette: [...mocha.palette.slice(0, 15), "#000000"] }, null],
    ["Pitch Black", BUILTIN_THEMES[6].theme, "Pitch Black"],
  ])("%s", (_n, theme, name) => {
    expect(matchBuiltinTheme(theme)).toBe(name);
  });

  it("compares cursors too", () => {
    expect(themesEqual(mocha, { ...mocha, cursor: "#000" })).toBe(false);
  });
});

describe("theme store", () => {
  let fake: FakeShell;
  beforeEach(() => {
    fake = new FakeShell().install();
  });
  afterEach(() => setShell(null));

  it("applies --bg, --fg and --accent and clears inline body colours", () => {
    document.body.style.background = "red";
    document.body.style.color = "blue";
    loadTheme(BUILTIN_THEMES[1].theme);
    expect(rootStyle().getPropertyValue("--bg")).toBe("#eff1f5");
    expect(rootStyle().getPropertyValue("--fg")).toBe("#4c4f69");
    expect(rootStyle().getPropertyValue("--accent")).toBe("#1e66f5");
    expect(rootStyle().colorScheme).toBe("light");
    expect(document.body.style.background).toBe("");
    expect(document.body.style.color).toBe("");
    expect(activeTheme.value.background).toBe("#eff1f5");
    expect(fake.calls).toEqual([]);
  });

  it("uses the foreground as accent without palette entry 4", () => {
    applyThemeToDocument({ ...mocha, palette: mocha.palette.slice(0, 4) });
    expect(rootStyle().getPropertyValue("--accent")).toBe(mocha.foreground);
  });

  it("saves with set_theme and keeps the new theme when saving fails", async () => {
    await setTheme(BUILTIN_THEMES[2].theme);
    expect(fake.calls).toEqual([{ cmd: "set_theme", args: { theme: BUILTIN_THEMES[2].theme } }]);
    fake.fail("set_theme", "config error: disk full");
    await expect(setTheme(BUILTIN_THEMES[3].theme)).rejects.toBe("config error: disk full");
    await flush();
    expect(matchBuiltinTheme(activeTheme.value)).toBe("Solarized Dark");
  });
});
