// What a files panel shows: the local machine or a saved host, remembered per
// panel across unmounts so a panel comes back on the source it last showed.

import { ref, type Ref } from "vue";

/** "local", or the id of a saved host. */
export type PanelSource = "local" | number;

export const LOCAL_SOURCE_LABEL = "Local files";

export function pickerValueOf(source: PanelSource): string {
  return source === "local" ? "local" : `sftp:${source}`;
}

export function sourceOfPickerValue(value: string): PanelSource {
  if (!value.startsWith("sftp:")) return "local";
  const id = Number(value.slice(5));
  return Number.isInteger(id) ? id : "local";
}

const memory = new Map<string, Ref<PanelSource>>();

export function panelSourceKey(paneId: number | null, seedHostId: number | null): string {
  return paneId !== null ? `pane:${paneId}` : `host:${seedHostId}`;
}

/** Created on first use with the seed host, or "local"; never removed. */
export function panelSourceFor(paneId: number | null, seedHostId: number | null): Ref<PanelSource> {
  const key = panelSourceKey(paneId, seedHostId);
  let source = memory.get(key);
  if (!source) {
    source = ref<PanelSource>(seedHostId ?? "local");
    memory.set(key, source);
  }
  return source;
}
