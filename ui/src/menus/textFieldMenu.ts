// The page's own context menu on editable text fields.

import type { TextField } from "../input/textField";
import { openContextMenu } from "./menuStore";
import { copyFromField, cutFromField, fieldHasSelection, pasteIntoField, selectAllInField } from "./textFieldOps";

export function textFieldMenu(event: MouseEvent, field: TextField): void {
  event.preventDefault();
  event.stopPropagation();
  const editable = !field.readOnly && !field.disabled;
  const selected = fieldHasSelection(field);
  openContextMenu(event.clientX, event.clientY, [
    { text: "Cut", disabled: !(selected && editable), action: () => void cutFromField(field) },
    { text: "Copy", disabled: !selected, action: () => void copyFromField(field) },
    { text: "Paste", disabled: !editable, action: () => void pasteIntoField(field) },
    null,
    { text: "Select All", disabled: field.value === "", action: () => selectAllInField(field) },
  ]);
}
