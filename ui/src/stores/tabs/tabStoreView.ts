// The read-only view of the tab list that components and other stores watch.

import { computed } from "vue";
import { renderSeq } from "./paneFrames";
import { activeId, tabs } from "./tabList";

export const tabStoreView = {
  tabs: computed(() => tabs.value),
  terminals: computed(() => tabs.value.filter((t) => t.kind === "workspace")),
  active: computed(() => tabs.value.find((t) => t.id === activeId.value) ?? null),
  activeId: computed(() => activeId.value),
  activeTitle: computed(() => tabs.value.find((t) => t.id === activeId.value)?.title ?? "Tolmo"),
  renderSeq: computed(() => renderSeq.value),
};
