import { mount } from "@vue/test-utils";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { defineComponent, h, nextTick } from "vue";
import Button from "../src/components/Button.vue";
import ConfirmDialog from "../src/components/ConfirmDialog.vue";
import DropdownMenu from "../src/components/DropdownMenu.vue";
import { placeDropdownList } from "../src/components/dropdownPlacement";
import Input from "../src/components/Input.vue";
import Modal from "../src/components/Modal.vue";
import Scrollbar from "../src/components/Scrollbar.vue";
import Switch from "../src/components/Switch.vue";
import { nextEnabledIndex } from "../src/components/listNavigation";
import { parseNumberText, repeatDelay, stepNumber } from "../src/components/numberText";
import { thumbLength, thumbOffset } from "../src/components/scrollbarGeometry";

afterEach(() => {
  document.body.innerHTML = "";
  vi.useRealTimers();
});

describe("number text", () => {
  it.each([
    ["1,5", 1.5], [" 42 ", 42], ["-", null], ["", null], ["  ", null], ["1,5,5", null], ["abc", null], ["Infinity", null], ["-0.25", -0.25],
  ])("parses %j as %s", (text, value) => {
    expect(parseNumberText(text)).toBe(value);
  });

  it.each([
    [5, 1, undefined, undefined, 6],
    [null, 1, undefined, undefined, 1],
    ["x", -1, undefined, undefined, -1],
    [10, 1, 0, 10, 10],
    [0, -1, 0, 10, 0],
    [-5, 1, 0, 10, 0],
  ])("steps %j by %d within [%s, %s] to %d", (current, delta, min, max, next) => {
    expect(stepNumber(current, delta, min, max)).toBe(next);
  });

  it("repeats first after 380 ms, then from 240 × 0.82 down to 40 ms", () => {
    expect(repeatDelay(0)).toBe(380);
    expect(repeatDelay(1)).toBeCloseTo(196.8);
    expect(repeatDelay(2)).toBeCloseTo(161.376);
    expect(repeatDelay(50)).toBe(40);
  });
});

describe("Input focus", () => {
  it.each([
    ["text", true],
    ["number", true],
    ["text", false],
  ])("a %s field with autofocus %s takes the focus when drawn only when asked", async (type, autofocus) => {
    const w = mount(Input, { props: { type, autofocus }, attachTo: document.body });
    await nextTick();
    expect(document.activeElement === w.find("input").element).toBe(autofocus);
    w.unmount();
  });
});

describe("Input type number", () => {
  function mountNumber(props: Record<string, unknown> = {}) {
    return mount(Input, { props: { type: "number", modelValue: 3, ...props }, attachTo: document.body });
  }

  it("emits only parsed values while typing and restores the model's text on blur", async () => {
    const w = mountNumber();
    const input = w.get("input");
    await input.trigger("focus");
    await input.setValue("1,5");
    await input.setValue("-");
    expect(w.emitted("update:modelValue")).toEqual([[1.5]]);
    expect((input.element as HTMLInputElement).value).toBe("-");
    await input.trigger("blur");
    expect((input.element as HTMLInputElement).value).toBe("3");
  });

  it("follows outside changes unless focused text already means that value", async () => {
    const w = mountNumber();
    const input = w.get("input");
    await input.trigger("focus");
    await input.setValue("1,50");
    await w.setProps({ modelValue: 1.5 });
    expect((input.element as HTMLInputElement).value).toBe("1,50");
    await w.setProps({ modelValue: 7 });
    expect((input.element as HTMLInputElement).value).toBe("7");
  });

  it("steps at once on press, repeats after 380 ms then faster, and stops on release", async () => {
    vi.useFakeTimers();
    const w = mountNumber({ modelValue: 0 });
    await w.get(".stepper.up").trigger("pointerdown", { button: 0 });
    expect(w.emitted("update:modelValue")).toEqual([[1]]);
    vi.advanceTimersByTime(379);
    expect(w.emitted("update:modelValue")).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(w.emitted("update:modelValue")).toHaveLength(2);
    vi.advanceTimersByTime(197);
    expect(w.emitted("update:modelValue")).toHaveLength(3);
    window.dispatchEvent(new Event("pointerup"));
    vi.advanceTimersByTime(5000);
    expect(w.emitted("update:modelValue")).toHaveLength(3);
  });

  it("stops repeating when the field goes away", async () => {
    vi.useFakeTimers();
    const got: number[] = [];
    const w = mountNumber({ modelValue: 0, "onUpdate:modelValue": (v: number) => got.push(v) });
    await w.get(".stepper.down").trigger("pointerdown", { button: 0 });
    w.unmount();
    vi.advanceTimersByTime(5000);
    expect(got).toEqual([-1]);
  });

  it("emits nothing for a step at the maximum", async () => {
    const w = mountNumber({ modelValue: 10, max: 10 });
    await w.get(".stepper.up").trigger("pointerdown", { button: 0 });
    window.dispatchEvent(new Event("pointerup"));
    expect(w.emitted("update:modelValue")).toBeUndefined();
    expect(w.find(".pulsing").exists()).toBe(false);
  });

  it("steps by wheel only while focused, at most once per 40 ms", async () => {
    const now = vi.spyOn(performance, "now");
    const w = mountNumber({ modelValue: 5 });
    const input = w.get("input");
    now.mockReturnValue(1000);
    await input.trigger("wheel", { deltaY: -1 });
    expect(w.emitted("update:modelValue")).toBeUndefined();
    await input.trigger("focus");
    await input.trigger("wheel", { deltaY: -1 });
    now.mockReturnValue(1020);
    await input.trigger("wheel", { deltaY: 1 });
    now.mockReturnValue(1041);
    await input.trigger("wheel", { deltaY: 1 });
    expect(w.emitted("update:modelValue")).toEqual([[6], [4]]);
  });

  it("text inputs emit every keystroke's full text", async () => {
    const w = mount(Input, { props: { modelValue: "" } });
    await w.get("input").setValue("ab");
    expect(w.emitted("update:modelValue")).toEqual([["ab"]]);
  });
});

describe("Modal and ConfirmDialog", () => {
  it("draws at the end of the body and ignores Escape", async () => {
    const w = mount(Modal, { props: { title: "Host key changed" }, slots: { default: "body text" }, attachTo: document.body });
    const panel = document.body.querySelector(".modal-panel")!;
    expect(panel.textContent).toContain("Host key changed");
    expect(panel.textContent).toContain("body text");
    expect(document.body.lastElementChild!.contains(panel)).toBe(true);
    document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" }));
    (document.body.querySelector(".modal-backdrop") as HTMLElement).click();
    await nextTick();
    expect(document.body.querySelector(".modal-panel")).not.toBeNull();
    w.unmount();
  });

  it("confirm dialog shows only when open and reports the chosen button", async () => {
    const w = mount(ConfirmDialog, { props: { open: false, title: "Close?", message: "line 1\nline 2", confirmLabel: "Close" }, attachTo: document.body });
    expect(document.body.querySelector(".modal-panel")).toBeNull();
    await w.setProps({ open: true });
    const buttons = [...document.body.querySelectorAll<HTMLButtonElement>(".confirm-actions button")];
    expect(buttons.map((b) => b.textContent!.trim())).toEqual(["Cancel", "Close"]);
    expect(buttons[1].classList.contains("danger")).toBe(true);
    buttons[1].click();
    buttons[0].click();
    expect(Object.keys(w.emitted())).toEqual(expect.arrayContaining(["confirm", "cancel"]));
    w.unmount();
  });
});

describe("DropdownMenu", () => {
  const options = [
    { value: "1", label: "One" },
    { value: "2", label: "Two" },
    { value: "3", label: "Three", disabled: true },
  ];
  const listItems = () => [...document.body.querySelectorAll<HTMLElement>("[role=option]")];
  const highlighted = () => listItems().findIndex((li) => li.classList.contains("highlighted"));

  it("selects the option whose value matches the model as text", () => {
    const w = mount(DropdownMenu, { props: { modelValue: 2, options } });
    expect(w.get("button").text()).toBe("Two");
  });

  it("shows the placeholder for an unmatched value", () => {
    const w = mount(DropdownMenu, { props: { modelValue: 9, options, placeholder: "Pick one" } });
    expect(w.get(".dropdown-label").text()).toBe("Pick one");
    expect(w.get(".dropdown-label").classes()).toContain("unmatched");
  });

  it("opens by keyboard, skips disabled options while wrapping, and picks with Enter", async () => {
    const w = mount(DropdownMenu, { props: { modelValue: "2", options }, attachTo: document.body });
    const button = w.get("button");
    await button.trigger("keydown", { key: "ArrowDown" });
    expect(button.attributes("aria-expanded")).toBe("true");
    expect(highlighted()).toBe(1);
    await button.trigger("keydown", { key: "ArrowDown" });
    expect(highlighted()).toBe(0); // 2 is disabled, wrap to 0
    await button.trigger("keydown", { key: "ArrowUp" });
    expect(highlighted()).toBe(1);
    await button.trigger("keydown", { key: "Enter" });
    expect(w.emitted("update:modelValue")).toEqual([["2"]]);
    expect(button.attributes("aria-expanded")).toBe("false");
    w.unmount();
  });

  it("keeps the highlight where it is when every option is disabled", async () => {
    const all = options.map((o) => ({ ...o, disabled: true }));
    const w = mount(DropdownMenu, { props: { modelValue: "1", options: all }, attachTo: document.body });
    await w.get("button").trigger("click");
    await w.get("button").trigger("keydown", { key: "ArrowDown" });
    await w.get("button").trigger("keydown", { key: "ArrowUp" });
    expect(highlighted()).toBe(0);
    listItems()[1].click();
    expect(w.emitted("update:modelValue")).toBeUndefined();
    w.unmount();
  });

  it("closes on a press outside and removes its listeners when it goes away", async () => {
    const remove = vi.spyOn(document, "removeEventListener");
    const w = mount(DropdownMenu, { props: { modelValue: null, options }, attachTo: document.body });
    await w.get("button").trigger("click");
    expect(listItems()).toHaveLength(3);
    document.body.dispatchEvent(new Event("pointerdown", { bubbles: true }));
    await nextTick();
    expect(w.get("button").attributes("aria-expanded")).toBe("false");
    await w.get("button").trigger("click");
    listItems()[0].click();
    expect(w.emitted("update:modelValue")).toEqual([["1"]]);
    w.unmount();
    expect(remove.mock.calls.filter(([type]) => type === "pointerdown").length).toBeGreaterThanOrEqual(2);
  });
});

describe("dropdown list placement", () => {
  const button = { left: 10, top: 500, bottom: 530, width: 200 };
  it.each([
    ["below when the list fits there", 100, 900, { top: 534, bottom: null, maxHeight: 240 }],
    ["above when it fits only there", 100, 600, { top: null, bottom: 104, maxHeight: 240 }],
    ["above, scrolling, when above has more room", 600, 600, { top: null, bottom: 104, maxHeight: 240 }],
    ["below, scrolling, when below has more room", 600, 1100, { top: 534, bottom: null, maxHeight: 240 }],
  ])("%s", (_, listHeight, viewport, expected) => {
    expect(placeDropdownList(button, listHeight, viewport, 240)).toEqual({ left: 10, width: 200, ...expected });
  });

  it("caps the height by the room of the side it takes", () => {
    expect(placeDropdownList({ left: 0, top: 100, bottom: 130, width: 50 }, 400, 300, 240).maxHeight).toBe(158);
  });
});

describe("Scrollbar", () => {
  it("is absent when there is nothing to scroll", () => {
    const w = mount(Scrollbar, { props: { position: 0, range: 0, viewportSize: 50 } });
    expect(w.find(".scroll-track").exists()).toBe(false);
  });

  it("keeps the thumb at least 24 px long", () => {
    expect(thumbLength(400, 50, 950)).toBe(24);
    expect(thumbLength(400, 50, 150)).toBe(100);
    expect(thumbLength(400, 0, 0)).toBe(24);
    expect(thumbOffset(950, 950, 400, 24)).toBe(376);
  });

  it("pages from the track and drags the thumb to a clamped position", async () => {
    vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockReturnValue({ top: 100, height: 400, left: 0, right: 8, bottom: 500, width: 8, x: 0, y: 100 } as DOMRect);
    const w = mount(Scrollbar, { props: { position: 0, range: 150, viewportSize: 50 } });
    await nextTick();
    const thumb = w.get(".scroll-thumb");
    expect((thumb.element as HTMLElement).style.height).toBe("100px");
    await w.get(".scroll-track").trigger("pointerdown", { button: 0, clientY: 450 });
    await w.setProps({ position: 150 });
    expect((thumb.element as HTMLElement).style.transform).toBe("translateY(300px)");
    await w.get(".scroll-track").trigger("pointerdown", { button: 0, clientY: 150 });
    expect(w.emitted("pageBy")).toEqual([[1], [-1]]);
    await thumb.trigger("pointerdown", { button: 0, clientY: 410 }); // grabbed 10 px into the thumb
    await thumb.trigger("pointermove", { clientY: 260 });
    await thumb.trigger("pointermove", { clientY: 50 });
    await thumb.trigger("pointermove", { clientY: 410 }); // back where it started: no change
    expect(w.emitted("scrollTo")).toEqual([[75], [0]]);
    expect(w.get(".scroll-track").classes()).toContain("visible");
  });

  it("places a track inside a given rect", () => {
    const w = mount(Scrollbar, { props: { position: 0, range: 10, viewportSize: 5, rect: { x: 100, y: 20, w: 300, h: 200 } } });
    const style = (w.get(".scroll-track").element as HTMLElement).style;
    expect([style.left, style.top, style.height]).toEqual(["388px", "24px", "192px"]);
  });
});

describe("small controls", () => {
  it("navigates an option list with wrap-around", () => {
    expect(nextEnabledIndex([false, true, false], -1, -1)).toBe(2);
    expect(nextEnabledIndex([false, true, false], -1, 1)).toBe(0);
    expect(nextEnabledIndex([true, true], -1, 1)).toBe(-1);
  });

  it("switch emits the flipped value and nothing while disabled", async () => {
    const w = mount(Switch, { props: { modelValue: false } });
    await w.trigger("click");
    await w.setProps({ disabled: true });
    await w.trigger("click");
    expect(w.emitted("update:modelValue")).toEqual([[true]]);
  });

  it.each([
    ["primary", "primary"], ["ghost", "ghost"], ["link", "link"], ["secondary", "secondary"], ["danger", "danger"], ["weird", "danger"],
  ])("button variant %s draws as %s and draws its icon first", (variant, look) => {
    const Icon = defineComponent({ props: { size: Number }, setup: (p) => () => h("i", { class: "ico", "data-size": p.size }) });
    const w = mount(Button, { props: { variant, size: "sm", icon: Icon }, slots: { default: "Go" } });
    expect(w.classes()).toContain(look);
    expect(w.get("button > :first-child").attributes("data-size")).toBe("14");
  });
});

beforeEach(() => {
  document.body.innerHTML = "";
});
