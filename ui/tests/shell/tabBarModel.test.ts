import { describe, expect, it } from "vitest";
import { singleEditChange } from "../../src/tabbar/singleEditChange";
import { createKeybindingStore } from "../../src/keybindings/keybindingStore";
import type { KeyPlatform } from "../../src/keybindings/platform";
import { placePopup, plusButtonTooltip, springStep, visibleTabCount } from "../../src/tabbar/tabBarModel";

describe("visibleTabCount", () => {
  // All of n fit when W - 16 >= 40 + (n * 116 - 6) + 2 * 24 + 3 * 6, that is W >= n * 116 + 116;
  // otherwise the strip gets room = W - 16 - 40 - 36 - 2 * 24 - 4 * 6 = W - 164.
  it.each([
    [0, 5, 5],
    [-10, 5, 5],
    [300, 0, 0],
    [232, 1, 1],
    [231, 1, 0],
    [1508, 12, 12],
    [1507, 12, 11],
    [400, 12, 2],
    [390, 12, 2],
    [389, 12, 1],
    [274, 12, 1],
    [273, 12, 0],
    [100, 3, 0],
  ])("a bar %i px wide shows %i of %i tabs", (w, n, visible) => {
    expect(visibleTabCount(w, n)).toBe(visible);
  });
});

describe("popup placement", () => {
  const trigger = { left: 900, top: 10, right: 924, bottom: 34, width: 24 };
  it.each([
    [trigger, 200, 1000, 800, { top: 38, left: 792, maxHeight: 754 }],
    [{ ...trigger, left: 2 }, 200, 1000, 800, { top: 38, left: 8, maxHeight: 754 }],
    [{ ...trigger, left: 100 }, 200, 1000, 100, { top: 38, left: 100, maxHeight: 120 }],
  ])("below its trigger, inside the window", (t, width, ww, wh, placement) => {
    expect(placePopup(t, width, ww, wh)).toEqual(placement);
  });
});

describe("drag stretch spring", () => {
  it("stays within about 14 px however far the pointer pulls, and returns home when it stops pulling", () => {
    let state = { position: 0, velocity: 0 };
    let peak = 0;
    for (let i = 0; i < 240; i += 1) {
      state = springStep(state, 500, 1 / 60);
      peak = Math.max(peak, state.position);
    }
    expect(state.position).toBeCloseTo(14, 1);
    expect(peak).toBeLessThan(16);
    for (let i = 0; i < 240; i += 1) state = springStep(state, 0, 1 / 60);
    expect(Math.abs(state.position)).toBeLessThan(0.01);
  });

  it("takes at most a thirtieth of a second per frame", () => {
    expect(springStep({ position: 0, velocity: 0 }, 28, 1)).toEqual(springStep({ position: 0, velocity: 0 }, 28, 1 / 30));
  });
});

describe("singleEditChange", () => {
  it.each([
    ["vim", "vim", true],
    ["vim", "vi", true],
    ["vi", "vim", true],
    ["cat", "cut", true],
    ["~/src", "~/srcs", true],
    ["abc", "xbz", false],
    ["bash", "vim", false],
    ["", "ab", false],
    ["", "a", true],
  ])("%j to %j: %s", (before, after, single) => {
    expect(singleEditChange(before, after)).toBe(single);
  });
});

describe("the plus button's tooltip", () => {
  const REST = " — drag onto the terminal to split, out for a new window, or right-click for a panel";
  it.each([
    ["other", "New tab (Ctrl+Shift+T)"],
    ["mac", "New tab (⌘T)"],
  ] as [KeyPlatform, string][])("names the new-tab keys of %s", (platform, lead) => {
    const store = createKeybindingStore(platform, async () => {});
    expect(plusButtonTooltip(store.shortcutLabelsById("tab.new"), platform)).toBe(lead + REST);
  });

  it("follows a rebound key", () => {
    const store = createKeybindingStore("other", async () => {});
    store.setBinding("tab.new", { key: "n", primary: false, shift: false, alt: true });
    expect(plusButtonTooltip(store.shortcutLabelsById("tab.new"), "other")).toBe(`New tab (Alt+N)${REST}`);
  });

  it("leaves the keys out when the table has no such action", () => {
    expect(plusButtonTooltip(null, "other")).toBe(`New tab${REST}`);
  });
});
