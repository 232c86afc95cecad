// What both editors share: the dirty check against a baseline snapshot
// taken once loading is done, and the guard that asks before leaving.

import { computed, ref, type Ref } from "vue";

export function dirtySnapshot(snapshot: () => string) {
  const baseline = ref<string | null>(null);
  const dirty = computed(() => baseline.value !== null && snapshot() !== baseline.value);
  const takeBaseline = () => (baseline.value = snapshot());
  return { dirty, takeBaseline };
}

export function leaveGuard(dirty: Ref<boolean>) {
  const pending = ref<(() => void) | null>(null);

  /** Leaves at once when clean; otherwise asks first and leaves on confirmation. */
  function leave(go: () => void): void {
    if (dirty.value) pending.value = go;
    else go();
  }

  function confirm(): void {
    const go = pending.value;
    pending.value = null;
    go?.();
  }

  const stay = () => (pending.value = null);
  const asking = computed(() => pending.value !== null);

  return { asking, leave, confirm, stay };
}
