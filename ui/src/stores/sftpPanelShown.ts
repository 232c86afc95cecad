// Whether a new SSH shell opens with a files panel beside it.

import { ref } from "vue";

const KEY = "tolmo.sftpPanelShown";

export const sftpPanelShown = ref(localStorage.getItem(KEY) !== "0");

export function setSftpPanelShown(flag: boolean): void {
  sftpPanelShown.value = flag;
  localStorage.setItem(KEY, flag ? "1" : "0");
}
