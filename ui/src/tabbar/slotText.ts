// Animates an element's text character by character: each character sits in
// its own slot, a changed one rolls out with a slight tilt while its
// replacement rolls in, with staggered delays and per-character variation.
// Works on the document elements directly, outside the component layer.

export interface SlotTextOptions {
  direction: "down" | "up";
  stagger: number;
  duration: number;
  exitOffset: number;
  easing: string;
  bounce: number;
  color?: string | ((index: number, count: number) => string);
  colorFade: number;
  skipUnchanged: boolean;
  interrupt: boolean;
}

export const slotTextDefaults: SlotTextOptions = {
  direction: "down",
  stagger: 45,
  duration: 300,
  exitOffset: 50,
  easing: "cubic-bezier(0.34, 1.56, 0.64, 1)",
  bounce: 0.6,
  colorFade: 280,
  skipUnchanged: true,
  interrupt: true,
};

interface SlotTextRun {
  timers: ReturnType<typeof setTimeout>[];
  target: string;
  pending: { text: string; options: Partial<SlotTextOptions> } | null;
}

const runs = new WeakMap<HTMLElement, SlotTextRun>();
const NBSP = "\u00a0";
const WIDTH_EASING = "cubic-bezier(0.2, 0, 0, 1)";

/** A fixed pseudo-random value in -1..1 per character index and salt. */
export function jitter(i: number, salt: number): number {
  const y = Math.sin((i + 1) * 12.9898 + salt * 78.233) * 43758.5453;
  return (y - Math.floor(y)) * 2 - 1;
}

const shown = (ch: string) => (ch === " " ? NBSP : ch);

function span(className: string, ch: string): HTMLSpanElement {
  const el = document.createElement("span");
  el.className = className;
  el.textContent = shown(ch);
  return el;
}

function slotFor(ch: string): HTMLSpanElement {
  const slot = document.createElement("span");
  slot.className = "char-slot";
  slot.dataset.char = ch;
  slot.append(span("char-sizer", ch), span("char-face", ch));
  return slot;
}

export function showSlotText(element: HTMLElement, text: string): void {
  element.classList.add("slot-text");
  element.replaceChildren(...[...text].map(slotFor));
}

function slotsOf(element: HTMLElement): HTMLSpanElement[] {
  return [...element.children].filter((c): c is HTMLSpanElement => c.classList.contains("char-slot"));
}

export function cancelSlotText(element: HTMLElement): void {
  const run = runs.get(element);
  if (!run) return;
  for (const timer of run.timers) clearTimeout(timer);
  runs.delete(element);
  showSlotText(element, run.target);
}

export function clearSlotText(element: HTMLElement, text = ""): void {
  cancelSlotText(element);
  element.classList.remove("slot-text");
  element.textContent = text;
}

function firstPositive(...values: number[]): number {
  return values.map(Math.ceil).find((v) => v > 0) ?? 0;
}

function travelDistance(element: HTMLElement, slots: HTMLSpanElement[]): number {
  const reference = slots.find((s) => s.dataset.char) ?? slots[0];
  const style = getComputedStyle(element);
  const found = firstPositive(
    reference?.getBoundingClientRect().height ?? 0,
    reference?.offsetHeight ?? 0,
    element.getBoundingClientRect().height,
    parseFloat(style.lineHeight) || 0,
  );
  if (found > 0) return found;
  const font = parseFloat(style.fontSize);
  return font > 0 ? Math.ceil(font * 1.3) : 18;
}

const slotWidth = (slot: HTMLElement) => slot.getBoundingClientRect().width;

function animateSlot(
  run: SlotTextRun,
  slot: HTMLSpanElement,
  step: { i: number; a: string; b: string; n: number; textLength: number; entry: number; exit: number; baseColor: string | null },
  o: SlotTextOptions,
): number {
  const { i, a, b, n, textLength, entry, exit, baseColor } = step;
  const sizer = slot.querySelector<HTMLElement>(".char-sizer")!;
  const w0 = slotWidth(slot);
  sizer.textContent = shown(b);
  const w1 = slotWidth(slot);
  const resizing = Math.abs(w1 - w0) > 0.5;
  if (resizing) slot.style.width = `${w0}px`;
  if (!a || !b) slot.classList.add("is-resizing");
  const leaving = b === "";
  const d = Math.round(o.duration * (leaving ? 0.75 : 1) * (1 + o.bounce * 0.45 * jitter(i, 1)));
  const order = leaving ? textLength * 0.5 + (i - textLength) * 0.25 : i;
  const s = Math.round(order * o.stagger * (1 + o.bounce * 0.25 * jitter(i, 2)));
  const r = Math.round(o.bounce * 5 * jitter(i, 3) * 100) / 100;
  const colorTransition = o.color !== undefined ? `, color ${o.colorFade}ms linear ${d}ms` : "";
  const transition = `transform ${d}ms ${o.easing}${colorTransition}`;
  const oldFace = slot.querySelector<HTMLElement>(".char-face");
  const face = span("char-face", b);
  face.style.transformOrigin = "50% 50%";
  face.style.transform = `translateY(${entry}px) rotate(${r}deg)`;
  if (o.color !== undefined) face.style.color = typeof o.color === "function" ? o.color(i, n) : o.color;
  slot.append(face);
  void face.offsetWidth;
  let end = s + o.exitOffset + d + (o.color !== undefined ? o.colorFade : 0);
  if (resizing) {
    const at = leaving ? s + Math.round(d * 0.55) : s;
    const widthMs = leaving ? Math.max(140, Math.round(d * 0.6)) : !a ? Math.max(140, Math.round(d * 0.45)) : d;
    run.timers.push(
      setTimeout(() => {
        slot.style.transition = `width ${widthMs}ms ${WIDTH_EASING}`;
        slot.style.width = `${w1}px`;
      }, at),
    );
    end = Math.max(end, at + widthMs);
  }
  if (oldFace) {
    run.timers.push(
      setTimeout(() => {
        oldFace.style.transition = transition;
        oldFace.style.transform = `translateY(${exit}px) rotate(${-r}deg)`;
      }, s),
    );
  }
  run.timers.push(
    setTimeout(() => {
      face.style.transition = transition;
      face.style.transform = "translateY(0) rotate(0deg)";
      if (baseColor !== null) face.style.color = baseColor;
      face.addEventListener(
        "transitionend",
        (event) => {
          if (event.propertyName !== "transform") return;
          slot.dataset.char = b;
          slot.style.transition = "";
          slot.style.width = "";
          slot.classList.remove("is-resizing");
          for (const other of slot.querySelectorAll(".char-face")) if (other !== face) other.remove();
        }      );
    }, s + o.exitOffset),
  );
  return end;
}

export function animateSlotText(element: HTMLElement, text: string, options: Partial<SlotTextOptions> = {}): void {
  const o: SlotTextOptions = { ...slotTextDefaults, ...options };
  const existing = runs.get(element);
  if (existing && !o.interrupt) {
    if (text !== existing.target) existing.pending = { text, options };
    return;
  }
  cancelSlotText(element);
  let slots = slotsOf(element);
  if (slots.length === 0) {
    showSlotText(element, text);
    return;
  }
  const before = [...slots.map((s) => s.dataset.char ?? "").join("")];
  const after = [...text];
  if (!o.interrupt && before.join("") === text) return;
  const n = Math.max(before.length, after.length);
  const t = travelDistance(element, slots);
  const baseColor = o.color !== undefined ? getComputedStyle(element).color : null;
  while (slots.length < n) {
    const slot = slotFor("");
    element.append(slot);
    slots = [...slots, slot];
  }
  const run: SlotTextRun = { timers: [], target: text, pending: null };
  runs.set(element, run);
  const exit = o.direction === "down" ? t : -t;
  const entry = -exit;
  let end = 0;
  for (let i = 0; i < n; i += 1) {
    const a = before[i] ?? "";
    const b = after[i] ?? "";
    if (a === b && (o.skipUnchanged || a === "")) continue;
    end = Math.max(end, animateSlot(run, slots[i], { i, a, b, n, textLength: after.length, entry, exit, baseColor }, o));
  }
  run.timers.push(
    setTimeout(() => {
      const pending = run.pending;
      runs.delete(element);
      showSlotText(element, text);
      if (pending) animateSlotText(element, pending.text, pending.options);
    }, end + 80),
  );
}
