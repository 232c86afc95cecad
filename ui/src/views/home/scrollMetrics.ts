// What the kit's scroll bar needs of a scroll container whose own bar is
// hidden: position, viewport and range, kept current on scrolls and resizes.

import { nextTick, onBeforeUnmount, ref, watch, type Ref } from "vue";

export function scrollMetrics(element: Ref<HTMLElement | null>) {
  const position = ref(0);
  const viewportSize = ref(0);
  const range = ref(0);
  let attached: HTMLElement | null = null;
  let observer: ResizeObserver | null = null;

  function measure(): void {
    const el = attached;
    if (!el) return;
    position.value = el.scrollTop;
    viewportSize.value = el.clientHeight;
    range.value = Math.max(0, el.scrollHeight - el.clientHeight);
  }

  function detach(): void {
    attached?.removeEventListener("scroll", measure);
    observer?.disconnect();
    observer = null;
    attached = null;
  }

  function attach(el: HTMLElement | null): void {
    if (el === attached) {
      measure();
      return;
    }
    detach();
    if (!el) return;
    attached = el;
    el.addEventListener("scroll", measure, { passive: true });
    if (typeof ResizeObserver !== "undefined") {
      observer = new ResizeObserver(measure);
      observer.observe(el);
      if (el.firstElementChild) observer.observe(el.firstElementChild);
    }
    measure();
  }

  const limit = (y: number) => Math.min(range.value, Math.max(0, y));

  function onScrollTo(y: number): void {
    if (attached) attached.scrollTop = limit(y);
    measure();
  }

  function onPageBy(n: number): void {
    onScrollTo(position.value + n * viewportSize.value);
  }

  watch(
    element,
    (el) => {
      attach(el);
      void nextTick(() => attach(element.value));
    },
    { immediate: true },
  );
  onBeforeUnmount(detach);

  return { position, viewportSize, range, onScrollTo, onPageBy };
}
