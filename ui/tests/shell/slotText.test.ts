import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { animateSlotText, cancelSlotText, clearSlotText, jitter, showSlotText } from "../../src/tabbar/slotText";

let el: HTMLElement;
const slots = () => [...el.children].filter((c) => c.classList.contains("char-slot")) as HTMLElement[];
const chars = () => slots().map((s) => s.dataset.char);
const facesOf = (i: number) => slots()[i].querySelectorAll(".char-face");

beforeEach(() => {
  vi.useFakeTimers();
  el = document.createElement("span");
  // Nothing is laid out here: the roll's distance comes from the line height.
  el.style.lineHeight = "18px";
  document.body.append(el);
});
afterEach(() => {
  el.remove();
  vi.useRealTimers();
});

describe("slot text", () => {
  it("shows the first text statically, a space as a no-break space", () => {
    animateSlotText(el, "a b");
    expect(el.classList.contains("slot-text")).toBe(true);
    expect(chars()).toEqual(["a", " ", "b"]);
    expect(el.querySelectorAll(".char-face")[1].textContent).toBe("\u00a0");
    expect(vi.getTimerCount()).toBe(0);
  });

  it("rolls only the changed character, after its staggered delay, and ends static", () => {
    showSlotText(el, "abc");
    animateSlotText(el, "abd");
    expect([facesOf(0).length, facesOf(1).length, facesOf(2).length]).toEqual([1, 1, 2]);
    const delay = Math.round(2 * 45 * (1 + 0.6 * 0.25 * jitter(2, 2)));
    const oldFace = facesOf(2)[0] as HTMLElement;
    vi.advanceTimersByTime(delay - 1);
    expect(oldFace.style.transform).toBe("");
    vi.advanceTimersByTime(1);
    expect(oldFace.style.transform).toMatch(/^translateY\(18px\) rotate\(/);
    vi.runAllTimers();
    expect(chars()).toEqual(["a", "b", "d"]);
    expect(el.querySelectorAll(".char-face")).toHaveLength(3);
  });

  it("keeps only the last request made while a run that may not be interrupted goes on", () => {
    showSlotText(el, "one");
    animateSlotText(el, "two", { interrupt: false });
    animateSlotText(el, "six", { interrupt: false });
    animateSlotText(el, "ten", { interrupt: false });
    vi.runAllTimers();
    expect(chars()).toEqual(["t", "e", "n"]);
  });

  it("an interrupting request shows the previous target at once, then animates from it", () => {
    showSlotText(el, "one");
    animateSlotText(el, "two");
    animateSlotText(el, "twice");
    expect(facesOf(0).length).toBe(1);
    expect(chars().slice(0, 3)).toEqual(["t", "w", "o"]);
    vi.runAllTimers();
    expect(chars()).toEqual(["t", "w", "i", "c", "e"]);
  });

  it("does nothing for the same text when it may not interrupt", () => {
    showSlotText(el, "same");
    animateSlotText(el, "same", { interrupt: false });
    expect(vi.getTimerCount()).toBe(0);
  });

  it("has no tilt and no variation with bounce 0", () => {
    showSlotText(el, "ab");
    animateSlotText(el, "xy", { bounce: 0, stagger: 10 });
    const face = facesOf(1)[1] as HTMLElement;
    expect(face.style.transform).toBe("translateY(-18px) rotate(0deg)");
    vi.advanceTimersByTime(10 + 50);
    expect(face.style.transition).toBe("transform 300ms cubic-bezier(0.34, 1.56, 0.64, 1)");
  });

  it("cancelling shows the target; clearing leaves plain text", () => {
    showSlotText(el, "ab");
    animateSlotText(el, "abc");
    cancelSlotText(el);
    expect(chars()).toEqual(["a", "b", "c"]);
    expect(vi.getTimerCount()).toBe(0);
    clearSlotText(el, "plain");
    expect(el.classList.contains("slot-text")).toBe(false);
    expect(el.textContent).toBe("plain");
  });
});
