import { readFileSync } from "node:fs";
import { join } from "node:path";
import { beforeAll, describe, expect, it } from "vitest";
import { FONT_FAMILY, FONT_URL } from "../src/app/embeddedFont";

const source = (path: string) => readFileSync(join(__dirname, "../src", path), "utf8");

// The style sheets the page's entry imports, in its order.
const pageSheets = [...source("main.ts").matchAll(/^import "\.\/(.+\.css)";$/gm)].map((m) => m[1]);

function parse(css: string): CSSRule[] {
  const style = document.createElement("style");
  style.textContent = css;
  document.head.append(style);
  const rules = Array.from(style.sheet!.cssRules);
  style.remove();
  return rules;
}

let rules: CSSRule[] = [];
beforeAll(() => {
  rules = pageSheets.flatMap((path) => parse(source(path)));
});

const ofType = <T extends CSSRule>(type: new () => T) => rules.filter((r): r is T => r instanceof type);
const selectorsOf = (list: CSSRule[]) => list.flatMap((r) => (r instanceof CSSStyleRule ? [r.selectorText] : []));

function keyframes(name: string): CSSKeyframesRule | undefined {
  return ofType(CSSKeyframesRule).find((r) => r.name === name);
}

describe("the page's style sheets", () => {
  it("are loaded by the page's entry", () => {
    expect(pageSheets).toContain("theme/tokens.css");
    expect(rules.length).toBeGreaterThan(0);
  });

  it("define every class the terminal view's markup names outside its own style block", () => {
    const view = source("views/terminal/TerminalView.vue");
    const template = view.slice(view.indexOf("<template>"), view.lastIndexOf("</template>"));
    const scoped = parse(view.slice(view.indexOf("<style scoped>") + "<style scoped>".length, view.lastIndexOf("</style>")));
    const classes = new Set([...template.matchAll(/\sclass="([^"]+)"/g)].flatMap((m) => m[1].split(/\s+/)));
    const defined = new Set([...selectorsOf(rules), ...selectorsOf(scoped)].flatMap((s) => s.split(/\s*,\s*/)));
    expect([...classes].filter((c) => !defined.has(`.${c}`))).toEqual([]);
  });

  it.each([
    [".flex-1", "flex-grow", "1"],
    [".min-h-0", "min-height", "0"],
    [".w-full", "width", "100%"],
    [".select-none", "user-select", "none"],
    [".overflow-hidden", "overflow", "hidden"],
  ])("utility %s sets %s to %s", (selector, property, value) => {
    const rule = ofType(CSSStyleRule).find((r) => r.selectorText === selector);
    expect(rule?.style.getPropertyValue(property)).toBe(value);
  });

  it.each([
    ["--text-xs", "0.75rem"], ["--text-sm", "0.875rem"], ["--text-base", "1rem"], ["--text-2xl", "1.5rem"],
    ["--font-weight-medium", "500"], ["--font-weight-semibold", "600"],
    ["--tracking-wide", "0.025em"], ["--tracking-wider", "0.05em"],
    ["--leading-snug", "1.375"], ["--leading-relaxed", "1.625"],
    ["--radius-xs", "0.125rem"], ["--radius-sm", "0.25rem"], ["--radius-md", "0.375rem"], ["--radius-lg", "0.5rem"],
    ["--radius-xl", "0.75rem"], ["--default-transition-duration", "0.15s"], ["--ease", "cubic-bezier(0.4, 0, 0.2, 1)"],
    ["--blur-sm", "8px"], ["--blur-md", "12px"],
  ])("set the scale token %s to %s on the root", (token, value) => {
    const root = ofType(CSSStyleRule).find((r) => r.selectorText === ":root")!;
    expect(root.style.getPropertyValue(token).trim()).toBe(value);
  });

  it("hide scroll bars under scrollbar-none, and apply hover variants only where the device can hover", () => {
    const none = ofType(CSSStyleRule).find((r) => r.selectorText === ".scrollbar-none");
    expect(none?.style.getPropertyValue("scrollbar-width")).toBe("none");
    const hover = ofType(CSSMediaRule).find((r) => r.conditionText.includes("hover: hover"));
    expect(selectorsOf(Array.from(hover?.cssRules ?? [])).every((s) => s.endsWith(":hover"))).toBe(true);
    expect(selectorsOf(rules).filter((s) => s.includes(":hover") && s.startsWith(".hover"))).toEqual([]);
    for (const variant of [":focus-visible", ":disabled", ".peer:disabled ~"]) {
      expect(selectorsOf(rules).some((s) => s.includes(variant))).toBe(true);
    }
  });

  it("leave the update dialog the shared pulse instead of a copy of its own", () => {
    const modal = source("update/UpdateModal.vue");
    expect(modal).not.toContain("@keyframes");
    expect(modal).toContain("animate-pulse");
  });

  it("register the embedded font under its family as a blocking regular face", () => {
    const faces = ofType(CSSFontFaceRule);
    expect(faces).toHaveLength(1);
    const face = faces[0].style;
    expect(face.getPropertyValue("font-family").replace(/"/g, "")).toBe(FONT_FAMILY);
    expect(face.getPropertyValue("src")).toContain(FONT_URL);
    expect(face.getPropertyValue("font-weight")).toBe("400");
    expect(face.getPropertyValue("font-style")).toBe("normal");
    expect(face.getPropertyValue("font-display")).toBe("block");
  });

  it.each(["spin", "pulse", "bell-ring", "dot-pop", "pop-item-in"])("define the keyframes %s", (name) => {
    expect(keyframes(name)).toBeDefined();
  });

  it.each([
    ["bell-ring", { "0%": "rotate(0deg)", "15%": "rotate(16deg)", "35%": "rotate(-13deg)", "55%": "rotate(8deg)",
      "73%": "rotate(-4deg)", "88%": "rotate(1.5deg)", "100%": "rotate(0deg)" }],
    ["dot-pop", { "0%": "scale(0)", "60%": "scale(1.45)", "100%": "scale(1)" }],
  ])("give %s its steps", (name, steps) => {
    const frames = Array.from(keyframes(name)!.cssRules) as CSSKeyframeRule[];
    const seen: Record<string, string> = {};
    for (const frame of frames) {
      for (const key of frame.keyText.split(/\s*,\s*/)) seen[key] = frame.style.getPropertyValue("transform");
    }
    expect(seen).toEqual(steps);
  });

  it("ring the bell about its pivot with its timing", () => {
    const bell = ofType(CSSStyleRule).find((r) => r.selectorText === ".bell-ring")!;
    expect(bell.style.getPropertyValue("animation")).toBe("bell-ring 0.7s cubic-bezier(0.36, 0.07, 0.19, 0.97)");
    expect(bell.style.getPropertyValue("transform-origin")).toBe("50% 15%");
  });

  it("switch the pop transition and item animation off under reduced motion, and nothing of the bell or the dot", () => {
    const reduced = ofType(CSSMediaRule).filter((r) => r.conditionText.includes("prefers-reduced-motion: reduce"));
    const switchedOff = reduced.flatMap((r) => selectorsOf(Array.from(r.cssRules))).join(", ");
    expect(switchedOff).toContain(".pop-item");
    expect(switchedOff).toContain(".pop-enter-active");
    expect(switchedOff).not.toMatch(/bell-ring|dot-pop/);
  });
});
