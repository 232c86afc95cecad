import { afterEach, describe, expect, it, onTestFinished, vi } from "vitest";
import { attachComposition, preeditText } from "../../src/input/imeComposition";
import { checkImeDuplicate, recordImeCommit } from "../../src/input/imeDuplicateFilter";
import { withPreedit } from "../../src/input/preeditOverlay";
import type { RenderFrame } from "../../src/backend/wireTypes";

describe("IME duplicate filter", () => {
  it.each([
    { name: "the committed character itself", commit: "é", key: "é", dt: 10, result: { drop: true } },
    { name: "the base letter of a dead-key commit", commit: "é", key: "e", dt: 10, result: { drop: true } },
    { name: "the same key after 50 ms", commit: "é", key: "é", dt: 51, result: { drop: false } },
    { name: "a space typed right after a commit", commit: "日本", key: " ", dt: 5, result: { drop: false } },
    { name: "another letter", commit: "é", key: "a", dt: 5, result: { drop: false } },
    { name: "a letter inside a longer commit", commit: "abc", key: "a", dt: 5, result: { drop: false } },
    { name: "the commit plus one more character", commit: "ab", key: "abc", dt: 5, result: { drop: false, utf8: "c" } },
    { name: "the commit plus two more characters", commit: "ab", key: "abcd", dt: 5, result: { drop: false } },
    { name: "a key after an empty commit", commit: "", key: "Escape", dt: 5, result: { drop: false } },
  ])("$name", ({ commit, key, dt, result }) => {
    recordImeCommit(commit, 1000);
    expect(checkImeDuplicate({ key }, 1000 + dt)).toEqual(result);
  });

  it("consumes the record with the first check", () => {
    recordImeCommit("é", 0);
    expect(checkImeDuplicate({ key: "é" }, 1)).toEqual({ drop: true });
    expect(checkImeDuplicate({ key: "é" }, 2)).toEqual({ drop: false });
  });
});

describe("composition on the capture area", () => {
  let detach: (() => void) | null = null;
  afterEach(() => detach?.());

  function setup(focused: number | null) {
    const area = document.createElement("textarea");
    const log = { draws: 0, cleared: 0, writes: [] as [number, number[]][] };
    detach = attachComposition(area, {
      scheduleDraw: () => log.draws++,
      focusedTerminalId: () => focused,
      clearSelection: () => log.cleared++,
      writeInput: (pane, bytes) => log.writes.push([pane, bytes]),
    });
    return { area, log };
  }

  // The test DOM's CompositionEvent drops its data, so the event carries it by hand.
  const compose = (area: HTMLTextAreaElement, type: string, data: string) =>
    area.dispatchEvent(Object.assign(new Event(type), { data }));

  it("shows the preedit while composing and sends the commit as UTF-8", () => {
    // The commit and the keydown that repeats it come at one instant, however slow the machine.
    const clock = vi.spyOn(performance, "now").mockReturnValue(1_000);
    onTestFinished(() => clock.mockRestore());
    const { area, log } = setup(7);
    compose(area, "compositionstart", "");
    compose(area, "compositionupdate", "に");
    expect(preeditText()).toBe("に");
    area.value = "に";
    compose(area, "compositionend", "日");
    expect(preeditText()).toBe("");
    expect(area.value).toBe("");
    expect(log.cleared).toBe(1);
    expect(log.writes).toEqual([[7, [0xe6, 0x97, 0xa5]]]);
    expect(log.draws).toBe(3);
    // The keydown that repeats the commit is dropped.
    expect(checkImeDuplicate({ key: "日" })).toEqual({ drop: true });
  });

  it("sends nothing for an empty commit or without a focused pane", () => {
    const { area, log } = setup(null);
    compose(area, "compositionend", "x");
    compose(area, "compositionend", "");
    expect(log.writes).toEqual([]);
  });

  it("ends the preedit when detached", () => {
    const { area } = setup(1);
    compose(area, "compositionupdate", "k");
    detach!();
    detach = null;
    expect(preeditText()).toBe("");
  });
});

describe("preedit overlay", () => {
  const frame = (over: Partial<RenderFrame> = {}): RenderFrame => ({
    tab_id: 3,
    cols: 5,
    rows: 2,
    default_fg: 0xffffff,
    default_bg: 0x000000,
    cells: Array.from({ length: 10 }, () => ({ ch: 0x2e, fg: 1, bg: 2, flags: 0 })),
    cursor: { x: 3, y: 1, visible: true, style: 0, blinking: false },
    generation: 1,
    title: "",
    viewport_top: 0,
    scrollback_total: 0,
    kitty_flags: 0,
    mouse_tracking: false,
    links: [],
    link_spans: [],
    ...over,
  });

  it("underlines the preedit at the cursor and cuts it at the last column", () => {
    const f = frame();
    const out = withPreedit(f, "日本語", 3);
    expect(out.cells.slice(5).map((c) => c.ch)).toEqual([0x2e, 0x2e, 0x2e, 0x65e5, 0x672c]);
    expect(out.cells[8]).toEqual({ ch: 0x65e5, fg: 0xffffff, bg: 0, flags: 4 });
    expect(out.cursor?.x).toBe(4);
    expect(f.cells[8].ch).toBe(0x2e);
  });

  it("moves the cursor after a short preedit", () => {
    expect(withPreedit(frame({ cursor: { x: 0, y: 0, visible: true, style: 0, blinking: false } }), "ab", 3).cursor?.x).toBe(2);
  });

  it.each([
    { name: "empty preedit", f: frame(), text: "", focused: 3 },
    { name: "another pane", f: frame(), text: "a", focused: 4 },
    { name: "hidden cursor", f: frame({ cursor: { x: 0, y: 0, visible: false, style: 0, blinking: false } }), text: "a", focused: 3 },
  ])("leaves the frame alone: $name", ({ f, text, focused }) => {
    expect(withPreedit(f, text, focused)).toBe(f);
  });
});
