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

const panelKey = (paneId: number | null, seedHostId: number | null) =>
  paneId !== null ? `pane:${paneId}` : `host:${seedHostId}`;

export const PanelSourceMemory = {
  /** Created on first use with the seed host, or "local"; never removed. */
  sourceFor(paneId: number | null, seedHostId: number | null): Ref<PanelSource> {
    const key = panelKey(paneId, seedHostId);
    let source = memory.get(key);
    if (!source) {
      source = ref<PanelSource>(seedHostId ?? "local");
      memory.set(key, source);
    }
    return source;
  },
};
