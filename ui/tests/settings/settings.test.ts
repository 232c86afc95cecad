import { flushPromises, mount, type VueWrapper } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Config } from "../../src/backend/wireTypes";
import { FakeShell } from "../support/fakeShell";
import { TEST_CONFIG } from "../support/testConfig";

let fake: FakeShell;
let wrapper: VueWrapper | null = null;

const config: Config = {
  ...TEST_CONFIG,
  font_family: '"Fira Code", monospace',
  ui: { ...TEST_CONFIG.ui, notification_sounds: false },
};
const defaults: Config = {
  ...config, font_family: "monospace", font_size: 14, line_height: 1.3, shell: null, scrollback_lines: 5000,
  ui: { ...config.ui, confirm_close_running: false, startup_view: "home", show_size: false },
};

beforeEach(async () => {
  vi.resetModules();
  document.body.innerHTML = "";
  fake = new FakeShell("main").reply("get_config", config).reply("default_terminal_config", defaults).reply("plugin:updater|check", null);
  (await import("../../src/shell")).setShell(fake.asShell());
  (await import("../../src/stores/uiPrefs")).applyUiPrefs(config.ui);
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  vi.useRealTimers();
});

async function mountSettings(section?: string) {
  const Settings = (await import("../../src/views/settings/Settings.vue")).default;
  wrapper = mount(Settings, { attachTo: document.body });
  await flushPromises();
  if (section) {
    await wrapper.get(`[data-section="${section}"]`).trigger("click");
    await flushPromises();
  }
  return wrapper;
}

const saved = () => fake.callsOf("set_terminal_prefs").map((c) => c.args.prefs);
const note = (w: VueWrapper) => w.find(".settings-terminal .status-note");

describe("font stack text", () => {
  it.each([
    [`"Fira Code", 'My Font', monospace`, ["Fira Code", "My Font", "monospace"]],
    [` Menlo ,, " ", ui-monospace `, ["Menlo", "ui-monospace"]],
    ["", []],
  ])("%j reads as %j", async (text, names) => {
    const { parseFontStack } = await import("../../src/views/settings/fontStack");
    expect(parseFontStack(text)).toEqual(names);
  });

  it.each([
    ["monospace", "monospace"], ["system-ui", "system-ui"], ["Menlo", "Menlo"], ["Noto-Mono2", "Noto-Mono2"],
    ["Fira Code", '"Fira Code"'], ["9x15", '"9x15"'],
  ])("%s is written as %s", async (name, written) => {
    const { quoteFontName } = await import("../../src/views/settings/fontStack");
    expect(quoteFontName(name)).toBe(written);
  });

  it("offers the embedded and generic fonts always, others only when installed", async () => {
    const { availableSuggestions } = await import("../../src/views/settings/fontStack");
    const fonts = {
      check: (font: string) => {
        if (font.includes("Hack")) throw new Error("bad font text");
        return font === '12px "Fira Code"';
      },
    } as unknown as FontFaceSet;
    expect(availableSuggestions(fonts)).toEqual(["Noto Nerd Font Mono", "Fira Code", "ui-monospace", "monospace"]);
  });
});

describe("the font stack field", () => {
  async function mountField(modelValue: string) {
    const Field = (await import("../../src/views/settings/FontStackInput.vue")).default;
    wrapper = mount(Field, { props: { modelValue }, attachTo: document.body });
    return wrapper;
  }
  const emitted = (w: VueWrapper) => (w.emitted("update:modelValue") ?? []).map((e) => e[0]);

  it("shows one chip per font and removes one keeping the quoting CSS needs", async () => {
    const w = await mountField(`"Fira Code", 'My Font', monospace`);
    expect(w.findAll(".chip-name").map((c) => c.text())).toEqual(["Fira Code", "My Font", "monospace"]);
    expect(w.findAll(".chip:not(.add)").map((c) => c.attributes("title"))).toEqual(["Fira Code — primary font", "My Font", "monospace"]);
    await w.get('[title="Remove My Font"]').trigger("click");
    expect(emitted(w)).toEqual(['"Fira Code", monospace']);
  });

  it.each([
    ["a new name", "'Iosevka Term'", '"Fira Code", monospace, "Iosevka Term"'],
    ["a name already there in another case", "MONOSPACE", null],
    ["blanks", "   ", null],
  ])("adds %s on Enter and closes", async (_what, typed, result) => {
    const w = await mountField('"Fira Code", monospace');
    await w.get(".chip.add").trigger("click");
    const field = w.get<HTMLInputElement>(".popover-field");
    expect(document.activeElement).toBe(field.element);
    await field.setValue(typed);
    await field.trigger("keydown", { key: "Enter" });
    expect(emitted(w)).toEqual(result === null ? [] : [result]);
    if (typed.trim() !== "") expect(w.find(".popover").exists()).toBe(false);
  });

  it("suggests available fonts not yet chosen, filtered by the typed text", async () => {
    const w = await mountField('"Noto Nerd Font Mono"');
    await w.get(".chip.add").trigger("click");
    const suggestions = () => w.findAll(".suggestions li").map((li) => li.text());
    expect(suggestions()).not.toContain("Noto Nerd Font Mono");
    expect(suggestions()).toEqual(expect.arrayContaining(["ui-monospace", "monospace"]));
    await w.get(".popover-field").setValue("UI-");
    expect(suggestions()).toEqual(["ui-monospace"]);
    await w.get(".suggestions li").trigger("mousedown");
    expect(emitted(w)).toEqual(['"Noto Nerd Font Mono", ui-monospace']);
  });

  it.each([
    ["typed text nothing matches", "zzz", "Press Enter to add “zzz”."],
    ["nothing typed and nothing left", "", "No more suggestions — type a name and press Enter."],
  ])("says what Enter does with %s", async (_what, typed, text) => {
    // happy-dom has no font set: only the always-available names are offered
    const w = await mountField("Noto Nerd Font Mono, monospace, ui-monospace, system-ui");
    await w.get(".chip.add").trigger("click");
    await w.get(".popover-field").setValue(typed);
    expect(w.get(".empty").text()).toBe(text);
  });

  it("closes on Escape and on a press outside", async () => {
    const w = await mountField("monospace");
    await w.get(".chip.add").trigger("click");
    await w.get(".popover-field").trigger("keydown", { key: "Escape" });
    expect(w.find(".popover").exists()).toBe(false);
    await w.get(".chip.add").trigger("click");
    document.body.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
    await flushPromises();
    expect(w.find(".popover").exists()).toBe(false);
  });
});

describe("terminal settings", () => {
  async function type(w: VueWrapper, field: string, value: string) {
    const input = w.find(`[data-field="${field}"] input`).exists() ? w.get(`[data-field="${field}"] input`) : w.get(`[data-field="${field}"]`);
    await input.setValue(value);
  }

  it("saves once, 500 ms after the last change, clamped, while the form keeps what was typed", async () => {
    vi.useFakeTimers();
    const w = await mountSettings("terminal");
    await type(w, "font_size", "100");
    await vi.advanceTimersByTimeAsync(300);
    await type(w, "line_height", "0.5");
    await type(w, "scrollback_lines", "-5");
    await type(w, "shell", "   ");
    await vi.advanceTimersByTimeAsync(499);
    expect(saved()).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(saved()).toEqual([
      { font_family: '"Fira Code", monospace', font_size: 72, line_height: 0.8, shell: null, login_shell: true, scrollback_lines: 0 },
    ]);
    expect(note(w).text()).toBe("Saved.");
    expect(w.get<HTMLInputElement>('[data-field="font_size"] input').element.value).toBe("100");
  });

  it("refuses an empty font list", async () => {
    vi.useFakeTimers();
    const w = await mountSettings("terminal");
    await w.get('[title="Remove Fira Code"]').trigger("click");
    await w.get('[title="Remove monospace"]').trigger("click");
    await vi.advanceTimersByTimeAsync(500);
    expect(saved()).toEqual([]);
    expect(note(w).text()).toBe("Add at least one font.");
    expect(note(w).classes()).toContain("err");
  });

  it("reports a failed save and keeps the form", async () => {
    vi.useFakeTimers();
    fake.fail("set_terminal_prefs", "config.toml is read-only");
    const w = await mountSettings("terminal");
    await type(w, "shell", "/bin/zsh");
    await vi.advanceTimersByTimeAsync(500);
    expect(note(w).text()).toBe("Save failed: config.toml is read-only");
    expect(w.get<HTMLInputElement>('[data-field="shell"]').element.value).toBe("/bin/zsh");
  });

  it("resets to the backend's defaults, including two interface preferences, then saves them", async () => {
    vi.useFakeTimers();
    const w = await mountSettings("terminal");
    await w.findAll("button").find((b) => b.text() === "Reset to defaults")!.trigger("click");
    await flushPromises();
    expect(note(w).text()).toBe("Reset to defaults.");
    const ui = fake.callsOf("set_ui_prefs").at(-1)!.args.ui as Config["ui"];
    expect(ui).toMatchObject({ confirm_close_running: false, startup_view: "home", show_size: true });
    await vi.advanceTimersByTimeAsync(500);
    expect(saved()).toEqual([{ font_family: "monospace", font_size: 14, line_height: 1.3, shell: null, login_shell: true, scrollback_lines: 5000 }]);
    expect(note(w).text()).toBe("Saved.");
  });

  it("shows only the header when the configuration cannot be read", async () => {
    fake.fail("get_config", "config error: broken");
    const w = await mountSettings("terminal");
    expect(w.get(".settings-terminal").text()).toContain("Terminal");
    expect(w.find('[data-field="font_size"]').exists()).toBe(false);
    expect(w.findAll("button").some((b) => b.text() === "Reset to defaults")).toBe(false);
  });
});

describe("the settings page", () => {
  it.each([
    ["appearance", "Appearance"],
    ["terminal", "Terminal"],
    ["shortcuts", "Keyboard Shortcuts"],
    ["filebrowser", "File Browser"],
    ["notifications", "Notifications"],
    ["updates", "Updates"],
  ])("shows the %s section under its header", async (section, header) => {
    const w = await mountSettings(section);
    const visible = w.findAll(".page-title").filter((h) => (h.element as HTMLElement).closest("[style*='display: none']") === null);
    expect(visible.map((h) => h.text())).toEqual([header]);
    expect(w.get(`[data-section="${section}"]`).attributes("aria-current")).toBe("page");
  });

  it("binds the switches to the interface preferences; the background-only sound switch waits for sounds", async () => {
    const w = await mountSettings("notifications");
    const sw = (field: string) => w.get(`[data-field="${field}"]`);
    expect(sw("notification_sounds_background_only").attributes("disabled")).toBeDefined();
    await sw("notification_sounds_background_only").trigger("click");
    expect(fake.callsOf("set_ui_prefs")).toEqual([]);
    await sw("notification_sounds").trigger("click");
    await sw("notification_sounds_background_only").trigger("click");
    expect(fake.callsOf("set_ui_prefs").at(-1)!.args.ui).toMatchObject({ notification_sounds: true, notification_sounds_background_only: true });

    await w.get('[data-section="filebrowser"]').trigger("click");
    await sw("show_hidden_files").trigger("click");
    expect(fake.callsOf("set_ui_prefs").at(-1)!.args.ui).toMatchObject({ show_hidden_files: true });
  });

  it("checks for updates when asked, with the version shown", async () => {
    fake.on("plugin:updater|check", () => new Promise(() => {}));
    const w = await mountSettings("updates");
    expect(w.get(".settings-updates").text()).toContain("Current version 0.7.5");
    const check = () => w.get(".settings-updates .btn");
    await check().trigger("click");
    expect(check().text()).toBe("Checking…");
    expect(check().attributes("disabled")).toBeDefined();
    expect(fake.callsOf("plugin:updater|check")).toHaveLength(1);
  });

  it("goes back to the hosts", async () => {
    const w = await mountSettings();
    await w.get('[aria-label="Back"]').trigger("click");
    expect(w.emitted("back")).toHaveLength(1);
  });
});
