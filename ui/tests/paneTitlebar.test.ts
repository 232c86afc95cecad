import { mount, type VueWrapper } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { nextTick } from "vue";
import PaneTitlebar from "../src/views/terminal/PaneTitlebar.vue";

// The strip lies along the top 34 px of a 600 px wide pane at (100, 50).
const STRIP = { x: 100, y: 50, left: 100, top: 50, right: 700, bottom: 84, width: 600, height: 34, toJSON() {} };
const OVER = { clientX: 400, clientY: 55 };
const BELOW = { clientX: 400, clientY: 200 };

let wrapper: VueWrapper | null = null;

function mountBar(props: { title: string; draggable?: boolean | undefined }) {
  wrapper = mount(PaneTitlebar, {
    props,
    slots: { actions: '<button class="action">x</button>' },
    attachTo: document.body,
  });
  (wrapper.find(".pane-titlebar").element as HTMLElement).getBoundingClientRect = () => STRIP as DOMRect;
  return wrapper;
}

async function pointerAt(at: { clientX: number; clientY: number }): Promise<void> {
  window.dispatchEvent(new MouseEvent("mousemove", { ...at, bubbles: true }));
  await nextTick();
}

const pill = () => wrapper!.find(".pane-pill").element as HTMLElement;
const pillShown = () => pill().style.display !== "none";

beforeEach(() => {
  vi.useFakeTimers();
  document.body.innerHTML = "";
});
afterEach(() => {
  wrapper?.unmount();
  wrapper = null;
  vi.useRealTimers();
});

describe("the pane title strip", () => {
  it("lets the pointer through; only the pill takes it", () => {
    mountBar({ title: "vim" });
    expect((wrapper!.find(".pane-titlebar").element as HTMLElement).style.pointerEvents).toBe("none");
    expect(pill().style.pointerEvents).toBe("auto");
    expect(pill().title).toBe("vim");
    expect(wrapper!.find(".pane-pill .action").exists()).toBe(true);
  });

  it("shows the pill after the pointer rested over it for 0.3 s, and hides it when the pointer leaves", async () => {
    mountBar({ title: "vim" });
    expect(pillShown()).toBe(false);
    await pointerAt(OVER);
    vi.advanceTimersByTime(299);
    await nextTick();
    expect(pillShown()).toBe(false);
    // Moving within the strip does not start the wait again.
    await pointerAt({ clientX: 450, clientY: 60 });
    vi.advanceTimersByTime(1);
    await nextTick();
    expect(pillShown()).toBe(true);
    expect(wrapper!.find(".pane-titlebar").classes()).toContain("pill-shown");
    await pointerAt(BELOW);
    vi.runAllTimers();
    await nextTick();
    expect(pillShown()).toBe(false);
  });

  it("never shows the pill for a pointer that only passes", async () => {
    mountBar({ title: "vim" });
    await pointerAt(OVER);
    vi.advanceTimersByTime(200);
    await pointerAt(BELOW);
    vi.advanceTimersByTime(1000);
    await nextTick();
    expect(pillShown()).toBe(false);
  });

  it("hides the pill when the pointer leaves the window", async () => {
    mountBar({ title: "vim" });
    await pointerAt(OVER);
    vi.advanceTimersByTime(300);
    await nextTick();
    expect(pillShown()).toBe(true);
    document.documentElement.dispatchEvent(new MouseEvent("mouseleave"));
    vi.runAllTimers();
    await nextTick();
    expect(pillShown()).toBe(false);
  });

  it.each([
    [true, 1],
    [false, 0],
    [undefined, 0],
  ])("with draggable %s a press on the pill emits bardown %d times and goes no further", (draggable, emitted) => {
    mountBar({ title: "vim", draggable });
    const below = vi.fn();
    document.body.addEventListener("mousedown", below);
    pill().dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button: 0 }));
    expect(wrapper!.emitted("bardown") ?? []).toHaveLength(emitted);
    expect(below).not.toHaveBeenCalled();
    expect(pill().classList.contains("pane-pill-draggable")).toBe(!!draggable);
    document.body.removeEventListener("mousedown", below);
  });
});
