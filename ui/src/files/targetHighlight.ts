// The terminal pane a browser's menu of target terminals points at; the
// terminal view rings it.

import { ref } from "vue";

export const highlightedTargetPane = ref<number | null>(null);
