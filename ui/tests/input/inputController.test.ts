import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { MouseEventWire, RenderFrame } from "../../src/backend/wireTypes";
import { autoScrollStep } from "../../src/input/autoScroll";
import type { ClipboardAccess } from "../../src/input/clipboard";
import { createTerminalInputController } from "../../src/input/inputController";
import type { InputSurface, LinkService } from "../../src/input/inputSurface";
import { expandLine, expandWord, orderedSelection, removeSelection, selectionOf, setSelection } from "../../src/input/selection";
import { WheelAccumulator } from "../../src/input/wheel";

const CELL_W = 8;
const CELL_H = 17;

function frameOf(tabId: number, lines: string[], over: Partial<RenderFrame> = {}): RenderFrame {
  const cols = Math.max(...lines.map((l) => l.length));
  const cells = lines.flatMap((line) =>
    Array.from(line.padEnd(cols, "\0")).map((ch) => ({ ch: ch === "\0" ? 0 : ch.codePointAt(0)!, fg: 0, bg: 0, flags: 0 })),
  );
  return {
    tab_id: tabId,
    cols,
    rows: lines.length,
    default_fg: 0,
    default_bg: 0,
    cells,
    cursor: { x: 0, y: 0, visible: true, style: 0, blinking: false },
    generation: 1,
    title: "",
    viewport_top: 100,
    scrollback_total: 100,
    kitty_flags: 0,
    mouse_tracking: false,
    links: [],
    link_spans: [],
    ...over,
  };
}

describe("selection expansion", () => {
  const frame = frameOf(1, ["ls -la /usr/lib_x.so  end", "second"]);

  it.each([
    { col: 8, expect: [7, 19], why: "a run of letters, digits and _ - . /" },
    { col: 0, expect: [0, 1], why: "a word at the row start" },
    { col: 2, expect: [0, 5], why: "a space between two words joins both" },
    { col: 20, expect: [7, 20], why: "a space after a word joins that word" },
    { col: 21, expect: [21, 24], why: "a space before a word joins that word" },
    { col: 23, expect: [22, 24], why: "a word at the row end" },
  ])("double click at $col: $why", ({ col, expect: [left, right] }) => {
    const sel = expandWord(frame, { col, screenRow: 100 })!;
    expect([sel.anchor.col, sel.head.col, sel.anchor.screenRow, sel.mode]).toEqual([left, right, 100, "word"]);
  });

  it("selects nothing outside the viewport and whole rows for lines", () => {
    expect(expandWord(frame, { col: 0, screenRow: 99 })).toBeNull();
    expect(expandLine(24, { col: 5, screenRow: 101 })).toEqual({
      anchor: { col: 0, screenRow: 101 },
      head: { col: 23, screenRow: 101 },
      mode: "line",
    });
  });

  it("orders anchor and head in reading order", () => {
    const a = { col: 5, screenRow: 3 };
    const b = { col: 1, screenRow: 4 };
    expect(orderedSelection({ anchor: b, head: a, mode: "char" })).toEqual({ start: a, end: b });
    expect(orderedSelection({ anchor: { col: 9, screenRow: 4 }, head: b, mode: "char" }).start).toEqual(b);
  });
});

describe("wheel and auto-scroll steps", () => {
  it.each([
    { steps: [{ deltaY: 30, deltaMode: 0 }], rows: [1], rest: 13 },
    { steps: [{ deltaY: 3, deltaMode: 1 }], rows: [3], rest: 0 },
    { steps: [{ deltaY: 10, deltaMode: 0 }, { deltaY: 10, deltaMode: 0 }], rows: [0, 1], rest: 3 },
    { steps: [{ deltaY: -40, deltaMode: 0 }], rows: [-2], rest: -6 },
  ])("$steps", ({ steps, rows, rest }) => {
    const wheel = new WheelAccumulator();
    expect(steps.map((s) => wheel.add(s, CELL_H))).toEqual(rows);
    expect(wheel.remainder).toBe(rest);
  });

  it.each([
    { y: 50, direction: 0, rows: 0 },
    { y: -1, direction: -1, rows: 1 },
    { y: -17 * 10, direction: -1, rows: 10 },
    { y: -17 * 30, direction: -1, rows: 10 },
    { y: 340 + 20, direction: 1, rows: 2 },
  ])("pointer at $y of a 340 px pane", ({ y, direction, rows }) => {
    expect(autoScrollStep(y, 340, CELL_H)).toEqual({ direction, rows });
  });
});

interface Sent {
  mouse: [number, MouseEventWire][];
  wheel: [number, number, number, number][];
  scroll: [number, unknown][];
  copies: [number, unknown][];
  pastes: [number, string][];
  inputs: [number, number[]][];
  clipboard: string[];
  menus: (number | null)[];
  opened: string[];
  draws: number;
  copyFailures: string[];
}

describe("terminal input controller", () => {
  let sent: Sent;
  let frames: Map<number, RenderFrame>;
  let focused: number;
  let now: number;
  let clipboardText: string;
  let clipboardImage: boolean;
  let canvas: HTMLCanvasElement;
  let link: string | null;

  beforeEach(() => {
    vi.useFakeTimers();
    sent = { mouse: [], wheel: [], scroll: [], copies: [], pastes: [], inputs: [], clipboard: [], menus: [], opened: [], draws: 0, copyFailures: [] };
    frames = new Map([
      [5, frameOf(5, ["hello world", "line two", "third"])],
      [6, frameOf(6, ["other pane"], { mouse_tracking: true, viewport_top: 0 })],
    ]);
    focused = 5;
    now = 1000;
    clipboardText = "";
    clipboardImage = false;
    link = null;
    canvas = document.createElement("canvas");
    canvas.getBoundingClientRect = () => ({ left: 0, top: 0, right: 400, bottom: 100, width: 400, height: 100, x: 0, y: 0 }) as DOMRect;
    document.body.appendChild(canvas);
  });

  afterEach(() => {
    canvas.remove();
    removeSelection(5);
    vi.useRealTimers();
  });

  function controller() {
    const surface: InputSurface = {
      canvas: () => canvas,
      captureArea: () => null,
      terminalPanes: () => [
        { id: 5, x: 0, y: 0, w: 200, h: 51 },
        { id: 6, x: 200, y: 0, w: 200, h: 51 },
      ],
      panePadding: () => 0,
      cellSize: () => ({ width: CELL_W, height: CELL_H }),
      scheduleDraw: () => void sent.draws++,
    };
    const links: LinkService = {
      linkAt: () => (link ? { url: link, source: "regex" } : null),
      openLink: (url) => sent.opened.push(url),
      updateLinkHover: () => false,
      clearLinkHover: () => false,
      linkCursor: () => "",
      rememberContextLink: () => {},
      copyContextLink: () => {},
    };
    return createTerminalInputController({
      surface: () => surface,
      links: () => links,
      tabs: {
        homeActive: () => false,
        focusedTerminalId: () => focused,
        focusPane: (pane) => (focused = pane),
        latestFrame: (pane) => frames.get(pane),
      },
      backend: {
        writeMouse: async (tab, ev) => void sent.mouse.push([tab, ev]),
        wheelScroll: async (tab, rows, col, row) => void sent.wheel.push([tab, rows, col, row]),
        scrollTab: async (tab, kind) => void sent.scroll.push([tab, kind]),
        copySelectionText: async (tab, range) => {
          sent.copies.push([tab, range]);
          return "copied";
        },
        writePaste: async (tab, text) => void sent.pastes.push([tab, text]),
        writeInput: async (tab, bytes) => void sent.inputs.push([tab, bytes]),
      },
      clipboard: {
        readText: async () => clipboardText,
        readImage: async () => {
          if (!clipboardImage) throw new Error("no image");
          return {};
        },
        writeText: async (text) => void sent.clipboard.push(await text),
      },
      mac: false,
      openTerminalMenu: (_e, pane) => sent.menus.push(pane),
      eventTime: () => now,
      copyFailed: (reason) => sent.copyFailures.push(String(reason)),
    });
  }

  /** A pointer event over cell (col, row) of the canvas. */
  const at = (col: number, row: number, init: MouseEventInit = {}) =>
    new MouseEvent("pointerdown", { clientX: col * CELL_W + 1, clientY: row * CELL_H + 1, cancelable: true, ...init });

  function pressOn(c: ReturnType<typeof controller>, e: MouseEvent): MouseEvent {
    Object.defineProperty(e, "target", { value: canvas });
    c.onPointerDown(e);
    return e;
  }

  it("selects by drag and copies the ordered range on release", async () => {
    const c = controller();
    pressOn(c, at(6, 1));
    expect(selectionOf(5)).toBeUndefined();
    c.onWindowPointerMove(at(2, 0));
    c.onWindowPointerUp();
    await vi.runAllTimersAsync();
    expect(selectionOf(5)).toEqual({ anchor: { col: 6, screenRow: 101 }, head: { col: 2, screenRow: 100 }, mode: "char" });
    expect(sent.copies).toEqual([[5, { startCol: 2, startRow: 100, endCol: 6, endRow: 101 }]]);
    expect(sent.clipboard).toEqual(["copied"]);
  });

  // The selection lives in the page: a key typed over it takes it away and
  // redraws the pane at once, without waiting for the backend's next frame.
  it("redraws at once when a key clears the selection, and not without one", () => {
    const c = controller();
    setSelection(5, { anchor: { col: 0, screenRow: 100 }, head: { col: 4, screenRow: 100 }, mode: "char" });
    c.clearSelection();
    expect(selectionOf(5)).toBeUndefined();
    expect(sent.draws).toBe(1);
    c.clearSelection();
    expect(sent.draws).toBe(1);
  });

  it("leaves no selection after a click without movement", async () => {
    const c = controller();
    c.selectAllVisible();
    pressOn(c, at(3, 0));
    c.onWindowPointerUp();
    await vi.runAllTimersAsync();
    expect(selectionOf(5)).toBeUndefined();
    expect(sent.copies).toEqual([]);
  });

  it("selects a word on a double click and the row on the third quick click", async () => {
    const c = controller();
    pressOn(c, at(1, 0));
    c.onWindowPointerUp();
    now += 200;
    pressOn(c, at(1, 0));
    expect(selectionOf(5)).toMatchObject({ anchor: { col: 0 }, head: { col: 4 }, mode: "word" });
    c.onWindowPointerUp();
    now += 399;
    pressOn(c, at(1, 0));
    expect(selectionOf(5)).toMatchObject({ anchor: { col: 0 }, head: { col: 10 }, mode: "line" });
    c.onWindowPointerUp();
    now += 400;
    pressOn(c, at(1, 0));
    expect(selectionOf(5)).toBeUndefined();
    await vi.runAllTimersAsync();
    expect(sent.copies).toHaveLength(2);
  });

  it("scrolls while a drag is past the top edge, faster further out", async () => {
    const c = controller();
    pressOn(c, at(4, 1));
    c.onWindowPointerMove(new MouseEvent("pointermove", { clientX: 10, clientY: -5 }));
    vi.advanceTimersByTime(100);
    c.onWindowPointerMove(new MouseEvent("pointermove", { clientX: 10, clientY: -17 * 12 }));
    vi.advanceTimersByTime(50);
    c.onWindowPointerMove(new MouseEvent("pointermove", { clientX: 10, clientY: 20 }));
    vi.advanceTimersByTime(200);
    expect(sent.scroll).toEqual([
      [5, { kind: "delta", delta: -1 }],
      [5, { kind: "delta", delta: -1 }],
      [5, { kind: "delta", delta: -10 }],
    ]);
    c.onWindowPointerUp();
  });

  it("reports presses, drags and the release to a tracking program, and Shift selects instead", () => {
    const c = controller();
    const e = pressOn(c, at(26, 0, { button: 2, ctrlKey: true }));
    expect(e.defaultPrevented).toBe(true);
    expect(focused).toBe(6);
    c.onWindowPointerMove(at(26, 0));
    c.onWindowPointerMove(at(27, 0));
    c.onWindowPointerMove(at(1, 0));
    c.onWindowPointerUp();
    c.onWindowPointerMove(at(28, 0));
    expect(sent.mouse.map(([tab, m]) => [tab, m.action, m.button, m.col, m.row, m.ctrl])).toEqual([
      [6, "press", 2, 1, 0, true],
      [6, "motion", 2, 2, 0, false],
      [6, "release", 2, 2, 0, false],
    ]);
    pressOn(c, at(26, 0, { shiftKey: true }));
    expect(sent.mouse).toHaveLength(3);
  });

  it("opens a link on a Ctrl click instead of selecting or reporting", () => {
    link = "https://example.org";
    const c = controller();
    expect(c.linkUnderPointer(at(2, 0))).toBeNull();
    expect(c.linkUnderPointer(pressOn(c, at(2, 0, { button: 1 })))).toBe("https://example.org");
    pressOn(c, at(2, 0, { ctrlKey: true }));
    pressOn(c, at(27, 0, { ctrlKey: true }));
    expect(sent.opened).toEqual(["https://example.org", "https://example.org"]);
    expect(sent.mouse).toEqual([]);
  });

  it("keeps the other pane's selection when a plain click clears this one", () => {
    const c = controller();
    c.selectAllVisible();
    focused = 6;
    pressOn(c, at(27, 0, { shiftKey: true }));
    expect(selectionOf(5)).toBeDefined();
  });

  it("turns wheel pixels into rows at the pointed cell", () => {
    const c = controller();
    // The test DOM's WheelEvent ignores pointer positions, so they are set by hand.
    const wheel = (deltaY: number, col: number) =>
      Object.defineProperties(new WheelEvent("wheel", { deltaY, cancelable: true }), {
        clientX: { value: col * CELL_W + 1 },
        clientY: { value: CELL_H + 1 },
      });
    c.onHostWheel(wheel(30, 3));
    c.onHostWheel(wheel(4, 3));
    expect(sent.wheel).toEqual([
      [5, 1, 3, 1],
      [5, 1, 3, 1],
    ]);
  });

  it("opens the terminal menu except over a tracking program", () => {
    const c = controller();
    c.onHostContextMenu(at(2, 0, { button: 2 }));
    c.onHostContextMenu(at(27, 0, { button: 2 }));
    c.onHostContextMenu(at(2, 3, { button: 2 }));
    expect(sent.menus).toEqual([5, null]);
  });

  it.each([
    { name: "text", text: "ls\n", image: false, pastes: [[5, "ls\n"]], inputs: [] },
    { name: "only an image", text: "", image: true, pastes: [], inputs: [[5, [0x16]]] },
    { name: "nothing", text: "", image: false, pastes: [], inputs: [] },
  ])("pastes $name", async ({ text, image, pastes, inputs }) => {
    clipboardText = text;
    clipboardImage = image;
    await controller().pasteToTerminal();
    expect(sent.pastes).toEqual(pastes);
    expect(sent.inputs).toEqual(inputs);
  });

  it("selects the visible rows only", () => {
    controller().selectAllVisible();
    expect(selectionOf(5)).toEqual({ anchor: { col: 0, screenRow: 100 }, head: { col: 10, screenRow: 102 }, mode: "char" });
  });

  function copyController(copySelectionText: () => Promise<string>, writeText: ClipboardAccess["writeText"]) {
    return createTerminalInputController({
      surface: () => null,
      links: () => null,
      tabs: { homeActive: () => false, focusedTerminalId: () => 5, focusPane: () => {}, latestFrame: (p) => frames.get(p) },
      backend: { copySelectionText } as never,
      clipboard: { writeText } as never,
      mac: false,
      openTerminalMenu: () => {},
      eventTime: () => 0,
      copyFailed: (reason) => sent.copyFailures.push(String(reason)),
    });
  }
  const recordWrite = async (t: string | Promise<string>) => void sent.clipboard.push(await t);

  it.each([
    ["a failed copy is logged, told and leaves the clipboard alone", () => Promise.reject("tab 5 did not answer copy request within 5s"),
      recordWrite, [["copy failed:", "tab 5 did not answer copy request within 5s"]], []],
    ["an empty selection text writes nothing and logs nothing", async () => "", recordWrite, [], []],
    ["a write the clipboard refuses is logged and told", async () => "text", async (t: string | Promise<string>) => {
      await t;
      throw new Error("NotAllowedError");
    }, [["copy failed:", new Error("NotAllowedError")]], []],
    ["a non-empty text is written", async () => "text", recordWrite, [], ["text"]],
  ])("%s", async (_what, answer, writeText, logged, written) => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const c = copyController(answer, writeText);
    c.selectAllVisible();
    await c.copySelection();
    expect(errors.mock.calls).toEqual(logged);
    expect(sent.copyFailures).toEqual(logged.map(([, reason]) => String(reason)));
    expect(sent.clipboard).toEqual(written);
  });

  it("starts the clipboard write before the backend answers, while the user's gesture lasts", async () => {
    let answer: (text: string) => void = () => {};
    const writes: Promise<string>[] = [];
    const c = copyController(
      () => new Promise<string>((resolve) => (answer = resolve)),
      async (t) => void writes.push(Promise.resolve(t)),
    );
    c.selectAllVisible();
    const copied = c.copySelection();
    expect(writes).toHaveLength(1);
    answer("later");
    await copied;
    expect(await writes[0]).toBe("later");
  });
});
