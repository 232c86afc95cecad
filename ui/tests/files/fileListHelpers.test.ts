import { beforeEach, describe, expect, it, vi } from "vitest";
import { collapseCrumbs, crumbBarFont, type Crumb, type CrumbItem } from "../../src/files/crumbs";
import { formatDate, formatSize } from "../../src/files/fileFormat";
import { LocationMemory } from "../../src/files/locationMemory";

type Columns = typeof import("../../src/files/fileColumnWidths");

describe("column widths", () => {
  let columns: Columns;
  beforeEach(() => {
    vi.resetModules();
    localStorage.clear();
  });

  it.each([
    ["nothing stored", null, { size: 64, changed: 88, created: 88 }],
    ["unreadable JSON", "{size:", { size: 64, changed: 88, created: 88 }],
    ["too small and not a number", '{"size": 10, "changed": "abc"}', { size: 48, changed: 88, created: 88 }],
    ["zero and too wide", '{"size": 0, "changed": 900, "created": "120"}', { size: 64, changed: 400, created: 120 }],
  ])("load from %s", async (_what, stored, widths) => {
    if (stored !== null) localStorage.setItem("tolmo.fileColumns", stored);
    columns = await import("../../src/files/fileColumnWidths");
    expect({ ...columns.fileColumnWidths }).toEqual(widths);
  });

  it.each([
    ["left widens", 300, 250, 114],
    ["right narrows, never below 48", 300, 900, 48],
    ["far left, never beyond 400", 300, -900, 400],
  ])("a drag to the %s and is stored clamped on release", async (_what, fromX, toX, width) => {
    columns = await import("../../src/files/fileColumnWidths");
    document.body.style.cursor = "auto";
    const down = new MouseEvent("mousedown", { clientX: fromX, cancelable: true });
    columns.startColumnResize("size", down);
    expect(down.defaultPrevented).toBe(true);
    expect(document.body.style.cursor).toBe("col-resize");
    window.dispatchEvent(new MouseEvent("mousemove", { clientX: toX }));
    expect(columns.fileColumnWidths.size).toBe(width);
    window.dispatchEvent(new MouseEvent("mouseup"));
    expect(document.body.style.cursor).toBe("auto");
    expect(JSON.parse(localStorage.getItem("tolmo.fileColumns")!)).toEqual({ size: width, changed: 88, created: 88 });
    window.dispatchEvent(new MouseEvent("mousemove", { clientX: 0 }));
    expect(columns.fileColumnWidths.size).toBe(width);
  });
});

describe("crumbs", () => {
  // happy-dom has no 2D canvas: every character measures 7 pixels.
  const crumbs = (...labels: string[]): Crumb[] => labels.map((label, i) => ({ label, path: "/" + labels.slice(1, i + 1).join("/") }));
  const labels = (items: CrumbItem[]) => items.map((i) => (i.kind === "crumb" ? i.crumb.label : `…${i.hidden.map((c) => c.label).join(",")}`));

  it.each([
    ["two crumbs, however narrow", ["/", "home"], 10, ["/", "home"]],
    ["no width yet", ["/", "a", "b", "c"], 0, ["/", "a", "b", "c"]],
    // each one-letter crumb is 15 wide: 4 crumbs + 3 gaps + 6 = 111
    ["everything that fits", ["/", "a", "b", "c"], 111, ["/", "a", "b", "c"]],
    // first 15+15+15 = 45, tail 30: three crumbs need 81 with the ellipsis
    ["three crumbs that do not fit", ["/", "a", "b"], 80, ["/", "…a", "b"]],
    // 45 + 30 + 30 + 6 = 111 fits one more; a third would need 141
    ["as many deep crumbs as fit", ["/", "a", "b", "c", "d", "e"], 111, ["/", "…a,b,c", "d", "e"]],
    ["a long label counts as 140 at most", ["/", "x".repeat(100), "b", "c"], 120, ["/", "…" + "x".repeat(100), "b", "c"]],
  ])("show %s", (_what, names, width, shown) => {
    expect(labels(collapseCrumbs(crumbs(...names), width, "12px sans-serif"))).toEqual(shown);
  });

  it("take the bar's font from its style, else the default", () => {
    expect(crumbBarFont(null)).toBe("12px sans-serif");
    expect(crumbBarFont({ font: "", fontWeight: "400", fontSize: "13px", fontFamily: "Inter" } as CSSStyleDeclaration)).toBe("400 13px Inter");
    expect(crumbBarFont({ font: "bold 11px Mono" } as CSSStyleDeclaration)).toBe("bold 11px Mono");
  });
});

describe("sizes and dates", () => {
  it.each([
    [0, "0 B"], [1023, "1023 B"], [1024, "1.0 KB"], [1536, "1.5 KB"], [10234, "10.0 KB"], [10240, "10 KB"],
    [5 * 1024 ** 2, "5.0 MB"], [1024 ** 3 * 12, "12 GB"], [1024 ** 4 * 3000, "3000 TB"],
  ])("%d bytes read %s", (bytes, text) => {
    expect(formatSize(bytes)).toBe(text);
  });

  it("show the day of a time, and nothing without one", () => {
    const seconds = Date.UTC(2026, 2, 4, 12) / 1000;
    expect(formatDate(seconds)).toBe(new Date(seconds * 1000).toLocaleDateString(undefined, { year: "numeric", month: "short", day: "numeric" }));
    expect(formatDate(seconds)).toMatch(/2026/);
    expect(formatDate(undefined)).toBe("");
    expect(formatDate(null)).toBe("");
  });
});

describe("location memory", () => {
  it("keeps copies of a browser's place and history", () => {
    const back = ["/a"];
    LocationMemory.write("sftp:7", { cwd: "/b", back, forward: [] });
    back.push("/changed");
    expect(LocationMemory.read("sftp:7")).toEqual({ cwd: "/b", back: ["/a"], forward: [] });
    expect(LocationMemory.read("sftp:8")).toBeUndefined();
  });
});
