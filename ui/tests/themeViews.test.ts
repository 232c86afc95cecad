import { mount } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { setShell } from "../src/shell";
import { BUILTIN_THEMES } from "../src/theme/builtinThemes";
import { toPickerHex } from "../src/theme/color";
import { activeTheme, loadTheme } from "../src/theme/themeStore";
import AppearanceSection from "../src/views/settings/AppearanceSection.vue";
import CustomTheme from "../src/views/settings/CustomTheme.vue";
import { FakeShell, flush } from "./support/fakeShell";

const mocha = BUILTIN_THEMES[0].theme;
let fake: FakeShell;

beforeEach(() => {
  fake = new FakeShell().install();
  loadTheme(mocha);
});
afterEach(() => setShell(null));

describe("appearance section", () => {
  const cards = (w: ReturnType<typeof mount>) => w.findAll(".card");
  const selectedNames = (w: ReturnType<typeof mount>) => w.findAll(".card.selected").map((c) => c.get(".name").text());

  it("lists the seven themes and Custom, selecting the matching one", async () => {
    const w = mount(AppearanceSection);
    expect(cards(w).map((c) => c.get(".name").text())).toEqual([...BUILTIN_THEMES.map((b) => b.name), "Custom"]);
    expect(selectedNames(w)).toEqual(["Catppuccin Mocha"]);
    loadTheme({ ...mocha, background: "#1E1E2E" });
    await flush();
    expect(selectedNames(w)).toEqual(["Catppuccin Mocha"]);
    loadTheme({ ...mocha, cursor: "#123456" });
    await flush();
    expect(selectedNames(w)).toEqual(["Custom"]);
  });

  it("saves a chosen built-in theme and opens the custom view from the Custom card", async () => {
    const w = mount(AppearanceSection);
    await cards(w)[2].trigger("click");
    await flush();
    expect(fake.callsOf("set_theme").map((c) => c.args)).toEqual([{ theme: BUILTIN_THEMES[2].theme }]);
    expect(selectedNames(w)).toEqual(["Dracula"]);
    await cards(w)[7].trigger("click");
    expect(w.emitted("openCustom")).toHaveLength(1);
  });
});

describe("custom theme view", () => {
  it("replaces only the committed colour, starting from the active theme", async () => {
    const w = mount(CustomTheme);
    const palette = w.findAll(".palette input");
    expect(palette).toHaveLength(16);
    expect(palette[4].attributes("aria-label")).toBe("4: blue");
    (palette[4].element as HTMLInputElement).value = "#000001";
    await palette[4].trigger("input"); // moving the picker saves nothing
    await palette[4].trigger("change");
    await flush();
    const sent = fake.callsOf("set_theme").map((c) => c.args.theme);
    expect(sent).toEqual([{ ...mocha, palette: mocha.palette.map((c, i) => (i === 4 ? "#000001" : c)) }]);
    (w.get("#theme-background").element as HTMLInputElement).value = "#fafafa";
    await w.get("#theme-background").trigger("change");
    await flush();
    expect(activeTheme.value).toMatchObject({ background: "#fafafa", palette: expect.arrayContaining(["#000001"]) });
    await w.findAll("button")[0].trigger("click");
    expect(w.emitted("back")).toHaveLength(1);
  });

  it("shows missing palette entries as black", () => {
    loadTheme({ ...mocha, palette: mocha.palette.slice(0, 3), cursor: "#abc" });
    const w = mount(CustomTheme);
    const palette = w.findAll(".palette input");
    expect((palette[10].element as HTMLInputElement).value).toBe("#000000");
    expect((w.get("#theme-cursor").element as HTMLInputElement).value).toBe("#aabbcc");
    expect(toPickerHex("#ABC")).toBe("#aabbcc");
  });
});
